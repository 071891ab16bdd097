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

} // namespace pinora
