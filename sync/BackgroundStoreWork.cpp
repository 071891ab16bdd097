#include "BackgroundStoreWork.h"

#include "ClipStore.h"
#include "LeaseWait.h"
#include "ModelContext.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace pinora::BackgroundStoreWork {

namespace {

bool inMemory(const ModelConfiguration& configuration)
{
    return configuration.isStoredInMemoryOnly || configuration.url.isEmpty();
}

} // namespace

QCoro::Task<Status> write(const QObject* owner, ClipLocalStore& store, CancellationToken cancel,
                          std::chrono::milliseconds patience, Write work)
{
    const ModelConfiguration configuration = store.context().configuration();
    if (inMemory(configuration)) {
        auto writing = writeUnderLease(
            owner, store.context(), cancel, [&store, &work] { return work(store); }, patience);
        const Status written = co_await writing;
        co_return written;
    }
    const ImageStore images = store.images();
    auto writing = underWriteLease(owner, configuration, cancel, patience,
                                   [configuration, images, work]() -> Status {
                                       auto container = ClipStore::makeContainer(configuration);
                                       if (!container)
                                           return container.error();
                                       ModelContext context(*container);
                                       ClipLocalStore own(context, images);
                                       return work(own);
                                   });
    const Status written = co_await writing;
    co_return written;
}

QCoro::Task<Status> underWriteLease(const QObject* owner, ModelConfiguration configuration,
                                    CancellationToken cancel, std::chrono::milliseconds patience,
                                    Body work)
{
    auto running = underWriteLeaseOnPool(owner, std::move(configuration), std::move(cancel),
                                         patience, std::move(work));
    const Status done = co_await running;
    co_return done;
}

QCoro::Task<Status> read(ModelContext& context, Read work)
{
    const ModelConfiguration configuration = context.configuration();
    if (inMemory(configuration))
        co_return work(context);
    auto reading = QtConcurrent::run([configuration, work]() -> Status {
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return reader.error();
        return work(**reader);
    });
    const Status read = co_await reading;
    co_return read;
}

} // namespace pinora::BackgroundStoreWork
