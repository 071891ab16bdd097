#include "CardSearch.h"

#include "CardSearchData.h"
#include "ClipStore.h"
#include "ModelContext.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace pinora {

// Lives on the pool's one thread: the reading context is made there and used only there.
struct CardSearch::Worker {
    ModelConfiguration configuration;
    std::unique_ptr<ModelContext> reader;
    CardSearchData::LiveCards live;

    Status open()
    {
        if (reader)
            return {};
        auto opened = ClipStore::makeReadingContext(configuration);
        if (!opened)
            return opened.error();
        if (auto status =
                CardSearchData::prepareSearchingConnection((*opened)->container()->connection());
            !status)
            return status;
        reader = std::move(*opened);
        return {};
    }
};

CardSearch::CardSearch(ModelConfiguration configuration, QLocale locale, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_locale(std::move(locale)),
      m_worker(std::make_shared<Worker>()), m_generation(std::make_shared<std::atomic<quint64>>(0))
{
    m_worker->configuration = m_configuration;
    // One thread that never expires: the reading connection stays with it.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

CardSearch::~CardSearch()
{
    ++*m_generation;
    m_pool.start([worker = m_worker] { worker->reader.reset(); });
    m_pool.waitForDone();
}

QCoro::Task<SearchOutcome> CardSearch::search(QString query, QObject* receiver,
                                              GroupsFound onGroups)
{
    const quint64 generation = ++*m_generation;
    QPointer<CardSearch> self(this);
    const auto counter = m_generation;
    // The outcome holds every group, and may come before the last of them has been handed
    // on: what is still on its way then is dropped.
    const auto ended = std::make_shared<bool>(false);
    GroupsFound streamed;
    if (onGroups) {
        // Posted to this object, which outlives the worker (its destructor waits for it),
        // and checked here on its own thread, where a newer search bumps the generation: a
        // group of a superseded search never reaches the receiver.
        streamed = [this, counter, generation, ended, receiver = QPointer<QObject>(receiver),
                    onGroups = std::move(onGroups)](const QList<SearchGroup>& groups) {
            QMetaObject::invokeMethod(
                this,
                [counter, generation, ended, receiver, onGroups, groups] {
                    if (receiver && !*ended && counter->load() == generation)
                        onGroups(groups);
                },
                Qt::QueuedConnection);
        };
    }
    auto future =
        QtConcurrent::run(&m_pool,
                          [worker = m_worker, counter = m_generation, generation, query,
                           locale = m_locale, streamed = std::move(streamed)]() -> SearchOutcome {
                              const auto cancelled = [&] { return counter->load() != generation; };
                              if (cancelled())
                                  return {{}, true, std::nullopt};
                              if (auto status = worker->open(); !status)
                                  return {{}, false, status.error()};
                              SearchOutcome outcome = searchNow(*worker->reader, worker->live,
                                                                query, locale, cancelled, streamed);
                              outcome.superseded = cancelled();
                              return outcome;
                          });
    SearchOutcome outcome = co_await future;
    *ended = true;
    if (!self || counter->load() != generation)
        outcome.superseded = true;
    co_return outcome;
}

SearchOutcome CardSearch::searchNow(ModelContext& reader, CardSearchData::LiveCards& live,
                                    const QString& query, const QLocale& locale,
                                    const std::function<bool()>& cancelled,
                                    const GroupsFound& onGroups)
{
    SearchOutcome outcome;
    CardSearchData::FoldersFound onFolders;
    if (onGroups) {
        onFolders = [&](const std::vector<int>& places) {
            onGroups(SearchResults::grouped(live, places));
        };
    }
    auto places = CardSearchData::find(reader.container()->connection(), query, locale, live,
                                       cancelled, onFolders);
    if (!places) {
        outcome.error = places.error();
        return outcome;
    }
    outcome.groups = SearchResults::grouped(live, *places);
    return outcome;
}

} // namespace pinora
