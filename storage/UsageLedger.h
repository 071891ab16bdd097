#pragma once

#include "Result.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

namespace pinora {

// The uses of cards recorded in the ledger and not yet folded into `lastUsedAt`, by card.
using UsageDates = QHash<QUuid, QDateTime>;

// Locked reads and writes of one usage ledger: "usage-ledger.json", a JSON object from
// upper-case card UUID to the time of the card's last use in seconds since
// 2001-01-01 00:00:00 UTC. Every process of the app group writes it, so each operation
// takes an exclusive flock on the lock file beside it ("<ledger>.lock", mode 0600), reads
// the file whole, and replaces it in one step. Nothing is cached between operations.
//
// The lock is not re-entrant, and is never held together with the store's "write" lease.
// A lock not had within `lockTimeout` is a posix ETIMEDOUT; a lock file that cannot be
// opened or locked is the failing call's errno.
//
// A ledger whose content cannot be decoded (or is larger than UsageLedger::maxFileBytes)
// is moved aside to "<ledger>.corrupt-<UTC time>" (logged) and counts as empty, so one
// damaged file does not stop the recording of uses for good; every copy set aside is kept.
// A read that fails is that failure: the file stays where it is.
class UsageLedgerStore {
public:
    UsageLedgerStore(QString path, std::chrono::milliseconds lockTimeout);

    const QString& path() const { return m_path; }
    std::chrono::milliseconds lockTimeout() const { return m_lockTimeout; }
    QString lockPath() const;
    // Where a ledger damaged at `when` goes ("-2", "-3"... follow when that name is taken).
    QString setAsidePath(const QDateTime& when) const;

    Result<UsageDates> load() const;

    // Keeps `date` for `id` unless the ledger already holds that date or a later one; the
    // file is written only when the entry changed. A recorded date never moves back.
    Status record(const QUuid& id, const QDateTime& date) const;

    // Drops each entry of `entries` whose stored date is not later than the one given:
    // a use recorded after the caller loaded its entries stays. Writes the ledger even
    // when nothing was dropped; nothing at all happens for an empty `entries`.
    Status acknowledge(const UsageDates& entries) const;

private:
    QString m_path;
    std::chrono::milliseconds m_lockTimeout;
};

// The ledger of the app-group container, for callers that must never fail: app
// extensions record uses here, the widget and the extension library read them.
namespace UsageLedger {

inline const QString fileName = QStringLiteral("usage-ledger.json");
inline constexpr std::chrono::milliseconds lockTimeout{1000};
// Entries live only until the next ingest; a ledger this large is damaged.
inline constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

// "usage-ledger.json" in the container; nothing when the container is unavailable.
std::optional<QString> path();

// The container's ledger store, with the one-second lock timeout.
std::optional<UsageLedgerStore> store();

// The pending usage dates; empty on any failure.
UsageDates load();

// Records a use of `id` now. False when the container is unavailable or on any failure.
bool record(const QUuid& id);

} // namespace UsageLedger

} // namespace pinora
