#pragma once

#include "CancellationToken.h"
#include "ModelConfiguration.h"
#include "Result.h"
#include "StoreLease.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QThreadPool;

namespace pinora {

class ModelContext;

// Waits in line for a lease of the store without blocking the thread. A fired token ends
// the wait at once with ECANCELED; `timeout` ends it with EBUSY.
QCoro::Task<Result<StoreLease>> waitForStoreLease(ModelConfiguration configuration, QString purpose,
                                                  std::chrono::milliseconds timeout,
                                                  CancellationToken cancel);

// The store's "write" lease for one write: taken at once when it is free, else waited for
// in line as above, so another process holding the store never stalls the thread. A free
// lease is taken even after the token fired: work already done is still worth writing.
QCoro::Task<Result<StoreLease>>
takeWriteLease(ModelConfiguration configuration, CancellationToken cancel,
               std::chrono::milliseconds timeout = std::chrono::seconds(1));

// Runs `work` on a thread of the pool under the "write" lease, taken as takeWriteLease
// takes it, so that neither the wait nor the work holds up the calling thread; the lease is
// held from the work's first step to its last, and writes it makes through
// StoreWrite::withLock take it again at once. When `owner` (may be null) went away while
// the lease was waited for, nothing runs (ECANCELED). `work` runs on another thread: it
// takes what it needs by value. `pool` (the global one when null) is where it runs: a pool
// of one thread keeps a connection that the work opened there on that thread.
QCoro::Task<Status> underWriteLeaseOnPool(const QObject* owner, ModelConfiguration configuration,
                                          CancellationToken cancel,
                                          std::chrono::milliseconds timeout,
                                          std::function<Status()> work,
                                          QThreadPool* pool = nullptr);

// How long a write the user started waits in line for the "write" lease before it gives up
// with EBUSY. Nothing freezes meanwhile, so it can outlast a long save of another process
// (a bulk save, a pull page on a slow disk). Tests shorten it.
std::chrono::milliseconds userWritePatience();
void setUserWritePatience(std::chrono::milliseconds patience);

// Runs one write on `context`'s store under the "write" lease taken as above; the write
// itself (change and save) runs without a pause, so no other change slips in between, and
// writes it makes through StoreWrite::withLock take the held lease again at once. When the
// context, or `owner` (the object whose members the write uses; may be null), went away
// while the lease was waited for, the write does not run (ECANCELED).
QCoro::Task<Status> writeUnderLease(const QObject* owner, ModelContext& context,
                                    CancellationToken cancel, std::function<Status()> write,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(1));

// The same for a write the user started: it waits up to userWritePatience().
QCoro::Task<Status> userWrite(const QObject* owner, ModelContext& context,
                              std::function<Status()> write);

// The same for a write that answers a value: its Result, or the error of the wait.
template <typename T>
QCoro::Task<Result<T>> userWrite(const QObject* owner, ModelContext& context,
                                 std::function<Result<T>()> write)
{
    std::optional<Result<T>> answer;
    auto writing = userWrite(owner, context, [&]() -> Status {
        answer = write();
        if (!*answer)
            return answer->error();
        return {};
    });
    Status written = co_await writing;
    if (!answer)
        co_return written.error();
    co_return std::move(*answer);
}

// A write the user started, run where the window waits neither on the lease nor on the
// disk: under the "write" lease, waited for as userWrite waits, on a connection of its own
// on the thread pool. `write` gets that connection's context, so it takes what it needs by
// value (ids, values), never objects of `context`, and its objects leave with it.
// `context`'s objects learn of the write through the save it announces and load what it
// committed on their next read. The lists of this process hold the cards it saved by the
// time the caller goes on: once the write is over, the cards are read back without their
// bodies on the pool and handed to them on the calling thread (see
// SaveNotifications::didSaveApart), up to a hundred; more are left to the lists' reading
// after the save. When
// `owner` (may be null) went away while the lease was waited for, nothing runs
// (ECANCELED). A store in memory, which no other connection can see, is written through
// `context` itself on the calling thread.
QCoro::Task<Status> userWriteApart(const QObject* owner, ModelContext& context,
                                   std::function<Status(ModelContext& own)> write);

// The same for a write nobody waits on the window for (a sync round's), with its own
// token and bound on the wait for the lease: a fired token or the end of `timeout` gives up
// as takeWriteLease does.
QCoro::Task<Status> writeApart(const QObject* owner, ModelContext& context,
                               CancellationToken cancel, std::chrono::milliseconds timeout,
                               std::function<Status(ModelContext& own)> write);

// The same for a write that answers a value: its Result, or the error of the wait.
template <typename T>
QCoro::Task<Result<T>> userWriteApart(const QObject* owner, ModelContext& context,
                                      std::function<Result<T>(ModelContext& own)> write)
{
    // The answer is made on the pool and read here only once the write is over.
    auto answer = std::make_shared<std::optional<Result<T>>>();
    auto writing = userWriteApart(owner, context, [answer, write](ModelContext& own) -> Status {
        *answer = write(own);
        if (!**answer)
            return (*answer)->error();
        return {};
    });
    Status written = co_await writing;
    if (!*answer)
        co_return written.error();
    co_return std::move(**answer);
}

} // namespace pinora
