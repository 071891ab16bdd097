#pragma once

#include "ModelConfiguration.h"
#include "Result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace pinora {

class StoreLeaseWait;
class StoreLeaseLine;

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

    // Waits in line (see StoreLeaseTicket) without blocking the thread, looking every
    // few milliseconds, until the lease is had (the wait finishes with it), an error occurs, the
    // timeout passes (EBUSY) or the wait is cancelled (ECANCELED). The wait starts from the
    // event loop, so connect to `finished` right after this returns; `parent` owns it.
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
    friend class StoreLeaseTicket;
    explicit StoreLease(std::optional<int> descriptor) : m_descriptor(descriptor) {}
    void release();

    std::optional<int> m_descriptor;
};

// A place in this process's line for one lease. When the lock is free and no process
// waits for it, the first ticket gets it at once. Otherwise a worker thread waits for it in
// a blocking flock, so the kernel hands it over the moment its holder lets go: a writer
// that gives the lease up and asks again at once cannot slip in before a process that was
// already waiting, as it could between two tries of a poll. Before the lock file itself
// every waiter takes "<lock file>.queue" the same way and holds it only until it has the
// lock: whoever waits for the lock holds that one, so a holder that asks again lines up
// behind it. Tickets of one process are served in the order they were made. A ticket given
// up before its turn leaves the line; a lock that then arrives for nobody is let go at once.
class StoreLeaseTicket final {
public:
    StoreLeaseTicket(const ModelConfiguration& configuration, const QString& purpose);
    StoreLeaseTicket(const StoreLeaseTicket&) = delete;
    StoreLeaseTicket& operator=(const StoreLeaseTicket&) = delete;
    ~StoreLeaseTicket();

    // Blocks until this ticket's turn has come and the lock is had (the lease), the lock
    // file cannot be opened or locked (the posix error, at once), or `deadline` passes
    // (nothing; the ticket keeps its place). A past deadline only looks. A store kept in
    // memory only gets a lease without descriptor at once. Once it has given a lease or an
    // error, the ticket is spent.
    Result<std::optional<StoreLease>> take(std::chrono::steady_clock::time_point deadline);

private:
    std::shared_ptr<StoreLeaseLine> m_line;
    quint64 m_number = 0;
    std::optional<Error> m_failure;
    bool m_inMemory = false;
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

    std::unique_ptr<StoreLeaseTicket> m_ticket;
    std::chrono::steady_clock::time_point m_deadline;
    QTimer m_timer;
    std::optional<Result<StoreLease>> m_result;
};

} // namespace pinora
