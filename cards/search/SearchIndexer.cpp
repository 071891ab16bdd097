/*
 * Drains the store's queue of cards to index on one pool thread, while two flags on the object's
 * own thread decide when to run. wake() starts run() or, during a run, notes that another is
 * wanted; run() sends Worker::work() to the pool, and its finished handler runs again or emits
 * idle(). The worker keeps its open container from one run to the next. Saves and library changes
 * lead to work only after start() has connected them.
 */
#include "SearchIndexer.h"

#include "CardSearchData.h"
#include "ClipStore.h"
#include "LibraryChanges.h"
#include "Log.h"
#include "SaveNotifications.h"
#include "SqliteConnection.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace pinora {

namespace {
// A batch keeps the store's write lock only for as long as writing its index entries
// takes, so other writers wait a few milliseconds at most.
constexpr int batchCards = 256;
constexpr qint64 batchBytes = 2 * 1024 * 1024;
} // namespace

// Lives on the pool's one thread, like its connection.
struct SearchIndexer::Worker {
    ModelConfiguration configuration;
    QLocale locale;
    std::shared_ptr<ModelContainer> container;
    // Set by the destructor and read on the pool thread between batches, so a batch under way is
    // finished first.
    std::atomic<bool> stopping = false;

    Status open()
    {
        // A connection to a file since removed would index what nobody reads again.
        if (container && container->storeFileGone())
            container.reset();
        if (container)
            return {};
        auto opened = ClipStore::openContainer(configuration);
        if (!opened)
            return opened.error();
        SqliteConnection& connection = (*opened)->connection();
        if (auto status = CardSearchData::prepareIndexingConnection(connection); !status)
            return status;
        if (auto status = CardSearchData::install(connection, locale); !status)
            return status;
        // Kept only once both steps have succeeded: after a failure the container stays null and
        // the next run repeats them.
        container = std::move(*opened);
        return {};
    }

    void work()
    {
        if (auto status = open(); !status) {
            qCWarning(log::store) << "search data unavailable:" << status.error().message;
            return;
        }
        CardSearchData::QueueIndexer indexer(container->connection(), locale, batchCards,
                                             batchBytes);
        while (!stopping) {
            auto batch = indexer.next();
            if (!batch) {
                qCWarning(log::store) << "search indexing stopped:" << batch.error().message;
                return;
            }
            // A batch with 0 done but 3 changed meanwhile is not the end of the queue, so the loop
            // goes on.
            if (batch->done == 0 && batch->changedMeanwhile == 0)
                return;
        }
    }
};

SearchIndexer::SearchIndexer(ModelConfiguration configuration, QLocale locale, QObject* parent)
    : QObject(parent), m_worker(std::make_shared<Worker>())
{
    m_worker->configuration = std::move(configuration);
    m_worker->locale = std::move(locale);
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

SearchIndexer::~SearchIndexer()
{
    m_worker->stopping = true;
    // The pool's one thread takes this after the running work, so the container is let go on the
    // thread that used it.
    m_pool.start([worker = m_worker] { worker->container.reset(); });
    m_pool.waitForDone();
}

void SearchIndexer::start()
{
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this,
            [this](ModelContext*, const SavedChanges& changes) {
                if (changes.isUnknown() || changes.touches(Entity::card))
                    wake();
            });
    connect(&LibraryChanges::instance(), &LibraryChanges::changed, this, &SearchIndexer::wake);
    wake();
}

void SearchIndexer::wake()
{
    m_wanted = true;
    if (!m_working)
        run();
}

void SearchIndexer::run()
{
    m_working = true;
    // Cleared before the work starts, so a wake during the run is not lost; several such wakes
    // lead to one further run.
    m_wanted = false;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_working = false;
        if (m_wanted)
            run();
        else
            emit idle();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [worker = m_worker] { worker->work(); }));
}

} // namespace pinora
