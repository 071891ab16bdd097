/*
 * Carries store work off the calling thread and brings its Status back through a coroutine. Disk
 * writes wait for the write lease and run over a container opened on the worker thread, either for
 * one piece of work or kept by a HeldConnection; reads skip the lease. In-memory stores take a
 * branch of their own that uses the caller's store or context directly. What a worker needs is
 * copied before the hop, since the caller's store and context stay on their own thread.
 */
#include "BackgroundStoreWork.h"

#include "ClipStore.h"
#include "GuiThreadGuard.h"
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

// The context and the store over it live in this stack frame, so they are gone before the
// container the caller holds. A failed open comes back as the status and the work never runs.
Status writeThrough(const Result<std::shared_ptr<ModelContainer>>& container,
                    const ImageStore& images, const Write& work)
{
    if (!container)
        return container.error();
    ModelContext context(*container);
    ClipLocalStore own(context, images);
    return work(own);
}

} // namespace

QCoro::Task<Status> write(const QObject* owner, ClipLocalStore& store, CancellationToken cancel,
                          std::chrono::milliseconds patience, Write work)
{
    const ModelConfiguration configuration = store.context().configuration();
    if (inMemory(configuration)) {
        // The references stay valid while this coroutine is suspended on the write: work lives in
        // its frame, while store must be kept alive by the caller.
        auto writing = writeUnderLease(
            owner, store.context(), cancel,
            [&store, &work] {
                // Here in place of a thread of the pool: work a disk store does there.
                const GuiThreadGuard::AllowLongStatements standingInForThePool;
                return work(store);
            },
            patience);
        const Status written = co_await writing;
        co_return written;
    }
    const ImageStore images = store.images();
    auto writing = underWriteLease(
        owner, configuration, cancel, patience, [configuration, images, work]() -> Status {
            // Opening happens inside the body, on the thread that runs it; the temporary holding
            // the container ends with this statement, after the context built on it.
            return writeThrough(ClipStore::openContainer(configuration), images, work);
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
    if (inMemory(configuration)) {
        // Here in place of a thread of the pool: work a disk store does there.
        const GuiThreadGuard::AllowLongStatements standingInForThePool;
        co_return work(context);
    }
    // Only the configuration and the work cross to the pool. The reading context is made and
    // destroyed there, so the caller's context is not touched off its thread.
    auto reading = QtConcurrent::run([configuration, work]() -> Status {
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return reader.error();
        return work(**reader);
    });
    const Status read = co_await reading;
    co_return read;
}

// Touched only on the held connection's thread, apart from what it is made with.
struct HeldConnection::Connection {
    const ModelConfiguration configuration;
    const ImageStore images;
    std::shared_ptr<ModelContainer> container;

    Result<std::shared_ptr<ModelContainer>> open()
    {
        // A connection to a file since removed would go on writing what nobody reads again.
        if (container && container->storeFileGone())
            container.reset();
        // Null at first, after close() and after a failed open, so the next piece of work tries
        // again.
        if (!container) {
            auto opened = ClipStore::openContainer(configuration);
            if (!opened)
                return opened.error();
            container = std::move(*opened);
        }
        return container;
    }
};

HeldConnection::HeldConnection(ClipLocalStore& store)
    : m_store(store), m_connection(std::make_shared<Connection>(
                          Connection{store.context().configuration(), store.images(), nullptr}))
{
    // One thread that stays for the connection's life: SQLite connections are not shared
    // between threads.
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

HeldConnection::~HeldConnection()
{
    // Queued behind earlier work on the single thread, so the container is released there and
    // after its last use; the captured pointer keeps the struct alive meanwhile.
    m_thread.start([connection = m_connection] { connection->container.reset(); });
    m_thread.waitForDone();
}

QCoro::Task<Status> HeldConnection::write(const QObject* owner, CancellationToken cancel,
                                          std::chrono::milliseconds patience, Write work)
{
    if (inMemory(m_connection->configuration)) {
        auto writing = BackgroundStoreWork::write(owner, m_store, cancel, patience, work);
        const Status written = co_await writing;
        co_return written;
    }
    auto writing = underWriteLeaseOnPool(
        owner, m_connection->configuration, cancel, patience,
        [connection = m_connection, work]() -> Status {
            // open() runs within the leased body on the held thread, so it never meets another
            // piece of work using the container.
            return writeThrough(connection->open(), connection->images, work);
        },
        &m_thread);
    const Status written = co_await writing;
    co_return written;
}

QCoro::Task<Status> HeldConnection::read(Read work)
{
    if (inMemory(m_connection->configuration)) {
        auto reading = BackgroundStoreWork::read(m_store.context(), work);
        const Status read = co_await reading;
        co_return read;
    }
    auto reading = QtConcurrent::run(&m_thread, [connection = m_connection, work]() -> Status {
        auto container = connection->open();
        if (!container)
            return container.error();
        ModelContext context(*container);
        return work(context);
    });
    const Status read = co_await reading;
    co_return read;
}

QCoro::Task<void> HeldConnection::close()
{
    // Takes its turn after the work already queued. For an in-memory store the container was never
    // opened, so the reset does nothing.
    auto closing = QtConcurrent::run(
        &m_thread, [connection = m_connection] { connection->container.reset(); });
    co_await closing;
}

} // namespace pinora::BackgroundStoreWork
