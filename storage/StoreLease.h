#pragma once

#include "ModelConfiguration.h"
#include "Result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace pinora {

class StoreLeaseWait;

// One held lease on the shared store: an exclusive flock on the lock file
// "<store path>.<purpose>.lock". The lease lasts as long as this object; destroying it
// closes the descriptor, which gives up the lock. The operating system drops the lock when
// the holder dies, so a crashed process never blocks the others beyond its life.
//
// Leases are not re-entrant: a second acquire of the same purpose in this process fails
// while the first lives. StoreWrite adds re-entrancy for "write".
class StoreLease final {
public:
    static inline const QString writePurpose = QStringLiteral("write");
    static inline const QString syncPurpose = QStringLiteral("sync");

    // One try that never blocks: a lease, nothing when another holder has the lock, or
    // a posix error with the failing call's errno (EIO when it left none). A store kept
    // in memory only gets a lease without descriptor.
    static Result<std::optional<StoreLease>> acquire(const ModelConfiguration& configuration,
                                                     const QString& purpose);

    // Tries again every 50 ms without blocking the thread, until the lease is had (the
    // wait finishes with it), an error occurs, the timeout passes (EBUSY) or the wait is
    // cancelled (ECANCELED). The wait starts from the event loop, so connect to
    // `finished` right after this returns; `parent` owns it.
    static StoreLeaseWait* wait(const ModelConfiguration& configuration, const QString& purpose,
                                std::chrono::milliseconds timeout, QObject* parent = nullptr);

    static QString lockFilePath(const ModelConfiguration& configuration, const QString& purpose);

    StoreLease(StoreLease&& other) noexcept;
    StoreLease& operator=(StoreLease&& other) noexcept;
    StoreLease(const StoreLease&) = delete;
    StoreLease& operator=(const StoreLease&) = delete;
    ~StoreLease();

    // The lock file's open descriptor; nothing for a store kept in memory only.
    std::optional<int> descriptor() const { return m_descriptor; }

private:
    explicit StoreLease(std::optional<int> descriptor) : m_descriptor(descriptor) {}
    void release();

    std::optional<int> m_descriptor;
};

// A pending StoreLease::wait. Await it with QCoro as
// `co_await qCoro(wait, &StoreLeaseWait::finished)`, then take the result.
class StoreLeaseWait final : public QObject {
    Q_OBJECT
public:
    StoreLeaseWait(ModelConfiguration configuration, QString purpose,
                   std::chrono::milliseconds timeout, QObject* parent = nullptr);

    // Ends the wait at once with ECANCELED, unless it has already finished.
    void cancel();
    bool isFinished() const { return m_result.has_value(); }
    // The lease or the error; once, after `finished`.
    Result<StoreLease> takeResult();

signals:
    void finished();

private:
    void attempt();
    void finish(Result<StoreLease> result);

    const ModelConfiguration m_configuration;
    const QString m_purpose;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer m_timer;
    std::optional<Result<StoreLease>> m_result;
};

} // namespace pinora
