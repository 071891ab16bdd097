// Sync throughput against the fake backend on loopback, end to end: pulling an account of
// 10,000 cards page by page into a store on disk (merge and save of every record), and
// pushing 1,000 changed cards one request at a time with their acknowledgements saved.
// Report items_per_second: records pulled or cards pushed per second.

#include "APIClient.h"
#include "AwaitTask.h"
#include "BackendTestSupport.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "FakeBackend.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SyncProgress.h"
#include "SyncPuller.h"
#include "SyncPusher.h"
#include "SyncTransport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

const QString deviceID = QStringLiteral("linux-bench");

QString wire(const QDateTime& date)
{
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::unique_ptr<ModelContext> openStore(const QTemporaryDir& directory)
{
    ModelConfiguration configuration;
    configuration.url = directory.filePath(QStringLiteral("clips.store"));
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        qFatal("store did not open");
    return std::make_unique<ModelContext>(*container);
}

std::shared_ptr<const SyncTransport> transportTo(const FakeBackend& backend)
{
    return std::make_shared<APIClientTransport>(
        APIClient(std::make_shared<FakeAuth>(), backend.baseURL(), deviceID,
                  std::make_shared<http::Session>(), APIClient::RequestPolicy{60, true}));
}

// An account of `cards` text cards spread over ten folders.
void seedAccount(FakeBackend& backend, int cards)
{
    const QString at = wire(QDateTime::currentDateTimeUtc());
    QStringList folders;
    for (int i = 0; i < 10; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        folders.append(id);
        backend.seedFolder(QJsonObject{{"id", id},
                                       {"name", QStringLiteral("Folder %1").arg(i)},
                                       {"sortOrder", i},
                                       {"createdAt", at},
                                       {"updatedAt", at}});
    }
    for (int i = 0; i < cards; ++i) {
        const QByteArray text = QStringLiteral("card %1 with some text to merge").arg(i).toUtf8();
        backend.seedClip(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {"folderId", folders.at(i % folders.size())},
                                     {"createdAt", at},
                                     {"updatedAt", at},
                                     {"deviceId", deviceID},
                                     {"primaryType", "text"},
                                     {"title", QStringLiteral("Card %1").arg(i)},
                                     {"sortKey", QStringLiteral("k%1").arg(i, 6, 10, QChar('0'))},
                                     {"canonicalMime", "text/plain"},
                                     {"canonicalUti", "public.utf8-plain-text"},
                                     {"contentInline", QString::fromLatin1(text.toBase64())},
                                     {"byteSize", text.size()},
                                     {"representations", QJsonArray()}});
    }
}

void BM_PullCards(benchmark::State& state)
{
    const int cards = int(state.range(0));
    FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    seedAccount(backend, cards);
    const auto transport = transportTo(backend);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir directory;
        auto context = openStore(directory);
        ClipLocalStore store(*context, ImageStore(directory.filePath(QStringLiteral("blobs"))));
        MemoryDefaultsSuite progress;
        SyncPuller puller(store, transport, progress);
        backend.clearRequests();
        state.ResumeTiming();
        const auto pulled = await(puller.pull(), 600'000);
        state.PauseTiming();
        if (!pulled)
            state.SkipWithError("pull failed");
        else if (*context->fetchCount(FetchDescriptor<ClipCard>()) != cards)
            state.SkipWithError("cards missing after the pull");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cards);
}
BENCHMARK(BM_PullCards)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PushDirtyCards(benchmark::State& state)
{
    const int cards = int(state.range(0));
    FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    const auto transport = transportTo(backend);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir directory;
        auto context = openStore(directory);
        ClipLocalStore store(*context, ImageStore(directory.filePath(QStringLiteral("blobs"))));
        MemoryDefaultsSuite progress;
        SyncProgress::setLastSuccessfulSyncDate(progress, QDateTime::currentDateTimeUtc());
        auto folder = Folder::make(QStringLiteral("Work"), 0);
        context->insert(folder);
        for (int i = 0; i < cards; ++i) {
            auto card =
                ClipCard::make(QStringLiteral("Card %1").arg(i),
                               QStringLiteral("changed text %1").arg(i), ClipType::text, folder);
            card->setNeedsSync(true);
            context->insert(card);
        }
        if (!context->save())
            qFatal("seed did not save");
        SyncPuller puller(store, transport, progress);
        SyncPusher pusher(store, transport, puller, {}, progress, deviceID);
        state.ResumeTiming();
        const SyncStepResult pushed = await(pusher.push(), 600'000);
        state.PauseTiming();
        FetchDescriptor<ClipCard> dirty;
        dirty.predicate = CardKey::needsSync == true;
        if (pushed.code || *context->fetchCount(dirty) != 0)
            state.SkipWithError("push left cards behind");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cards);
}
BENCHMARK(BM_PushDirtyCards)
    ->Arg(1'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
