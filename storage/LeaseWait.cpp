#include "LeaseWait.h"

#include "ClipStore.h"
#include "ModelContext.h"
#include "StoreWrite.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <atomic>
#include <cerrno>
#include <memory>

namespace pinora {
namespace {

std::atomic<qint64> userPatienceMs{std::chrono::milliseconds(std::chrono::seconds(30)).count()};

} // namespace

QCoro::Task<Result<StoreLease>> waitForStoreLease(ModelConfiguration configuration, QString purpose,
                                                  std::chrono::milliseconds timeout,
                                                  CancellationToken cancel)
{
    std::unique_ptr<StoreLeaseWait> wait(StoreLease::wait(configuration, purpose, timeout));
    QPointer<StoreLeaseWait> guard = wait.get();
    const auto registration = cancel.onCancel([guard] {
        if (guard)
            guard->cancel();
    });
    if (!wait->isFinished()) {
        auto finished = qCoro(wait.get(), &StoreLeaseWait::finished);
        co_await finished;
    }
    co_return wait->takeResult();
}

QCoro::Task<Result<StoreLease>> takeWriteLease(ModelConfiguration configuration,
                                               CancellationToken cancel,
                                               std::chrono::milliseconds timeout)
{
    Result<std::optional<StoreLease>> free =
        StoreLease::acquire(configuration, StoreLease::writePurpose);
    if (!free)
        co_return free.error();
    if (free->has_value())
        co_return std::move(**free);
    if (cancel.isCancelled())
        co_return posixError(ECANCELED);
    auto waiting = waitForStoreLease(configuration, StoreLease::writePurpose, timeout, cancel);
    Result<StoreLease> lease = co_await waiting;
    co_return lease;
}

std::chrono::milliseconds userWritePatience()
{
    return std::chrono::milliseconds(userPatienceMs.load());
}

void setUserWritePatience(std::chrono::milliseconds patience)
{
    userPatienceMs.store(patience.count());
}

QCoro::Task<Status> writeUnderLease(const QObject* owner, ModelContext& context,
                                    CancellationToken cancel, std::function<Status()> write,
                                    std::chrono::milliseconds timeout)
{
    const bool owned = owner != nullptr;
    QPointer<const QObject> ownerAlive = owner;
    QPointer<ModelContext> contextAlive = &context;
    const ModelConfiguration configuration = context.configuration();
    auto taking = takeWriteLease(configuration, cancel, timeout);
    Result<StoreLease> lease = co_await taking;
    if (!lease)
        co_return lease.error();
    if (!contextAlive || (owned && !ownerAlive))
        co_return posixError(ECANCELED);
    co_return StoreWrite::withLease(configuration, std::move(*lease), write);
}

QCoro::Task<Status> userWrite(const QObject* owner, ModelContext& context,
                              std::function<Status()> write)
{
    auto writing = writeUnderLease(owner, context, {}, std::move(write), userWritePatience());
    Status written = co_await writing;
    co_return written;
}

QCoro::Task<Status> underWriteLeaseOnPool(const QObject* owner, ModelConfiguration configuration,
                                          CancellationToken cancel,
                                          std::chrono::milliseconds timeout,
                                          std::function<Status()> work)
{
    const bool owned = owner != nullptr;
    QPointer<const QObject> ownerAlive = owner;
    auto taking = takeWriteLease(configuration, cancel, timeout);
    Result<StoreLease> lease = co_await taking;
    if (!lease)
        co_return lease.error();
    if (owned && !ownerAlive)
        co_return posixError(ECANCELED);
    auto held = std::make_shared<StoreLease>(std::move(*lease));
    auto running = QtConcurrent::run([configuration, held, work]() -> Status {
        return StoreWrite::withLease(configuration, std::move(*held), work);
    });
    const Status done = co_await running;
    co_return done;
}

QCoro::Task<Status> userWriteApart(const QObject* owner, ModelContext& context,
                                   std::function<Status(ModelContext& own)> write)
{
    auto writing = writeApart(owner, context, {}, userWritePatience(), std::move(write));
    const Status written = co_await writing;
    co_return written;
}

QCoro::Task<Status> writeApart(const QObject* owner, ModelContext& context,
                               CancellationToken cancel, std::chrono::milliseconds timeout,
                               std::function<Status(ModelContext& own)> write)
{
    const ModelConfiguration configuration = context.configuration();
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty()) {
        auto writing = writeUnderLease(
            owner, context, cancel, [&context, &write] { return write(context); }, timeout);
        const Status written = co_await writing;
        co_return written;
    }
    auto writing = underWriteLeaseOnPool(owner, configuration, cancel, timeout,
                                         [configuration, write]() -> Status {
                                             auto container =
                                                 ClipStore::makeContainer(configuration);
                                             if (!container)
                                                 return container.error();
                                             ModelContext own(*container);
                                             return write(own);
                                         });
    const Status written = co_await writing;
    co_return written;
}

} // namespace pinora
