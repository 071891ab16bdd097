// Sync throughput against the fake backend on loopback, end to end: pulling an account of
// 10,000 cards page by page into a store on disk (merge and save of every record), and
// pushing 1,000 changed cards one request at a time with their acknowledgements saved.
// Report items_per_second: records pulled or cards pushed per second, and how long the
// thread that runs the sync (the GUI thread in the program) was held at a stretch:
// max_stall_ms is the longest lateness of a 1 ms timer, stalls_over_16ms how many times it
// was late by more than a frame. The fake backend answers on the same thread, so its own
// work is in these figures too.

#include "AwaitTask.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SyncProgress.h"
#include "SyncPuller.h"
#include "SyncPusher.h"
#include "SyncBenchAccount.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace pinora;
using namespace pinora::testing;
using namespace pinora::bench;

namespace {

// Watches the thread's event loop while the timed part runs: a timer due every millisecond
// that fires late shows the thread was busy with something else meanwhile.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_last.start();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }
    void report(benchmark::State& state) const
    {
        state.counters["max_stall_ms"] = double(m_longestNs) / 1e6;
        state.counters["stalls_over_16ms"] = double(m_overFrame);
    }

private:
    void tick()
    {
        const qint64 late = m_last.nsecsElapsed() - 1'000'000;
        m_last.start();
        m_longestNs = std::max(m_longestNs, late);
        if (late > 16'000'000)
            ++m_overFrame;
    }

    QTimer m_timer;
    QElapsedTimer m_last;
    qint64 m_longestNs = 0;
    int m_overFrame = 0;
};

std::unique_ptr<ModelContext> openStore(const QTemporaryDir& directory)
{
    ModelConfiguration configuration;
    configuration.url = directory.filePath(QStringLiteral("clips.store"));
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        qFatal("store did not open");
    return std::make_unique<ModelContext>(*container);
}

void BM_PullCards(benchmark::State& state)
{
    const int cards = int(state.range(0));
    FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    seedAccount(backend, cards);
    const auto transport = transportTo(backend);
    StallProbe probe;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir directory;
        auto context = openStore(directory);
        ClipLocalStore store(*context, ImageStore(directory.filePath(QStringLiteral("blobs"))));
        MemoryDefaultsSuite progress;
        SyncPuller puller(store, transport, progress);
        backend.clearRequests();
        state.ResumeTiming();
        probe.start();
        const auto pulled = await(puller.pull(), 600'000);
        probe.stop();
        state.PauseTiming();
        if (!pulled)
            state.SkipWithError("pull failed");
        else if (*context->fetchCount(FetchDescriptor<ClipCard>()) != cards)
            state.SkipWithError("cards missing after the pull");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cards);
    probe.report(state);
}
BENCHMARK(BM_PullCards)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PushDirtyCards(benchmark::State& state)
{
    const int cards = int(state.range(0));
    FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    const auto transport = transportTo(backend);
    StallProbe probe;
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
        SyncPusher pusher(store, transport, puller, {}, progress, syncDeviceID);
        state.ResumeTiming();
        probe.start();
        const SyncStepResult pushed = await(pusher.push(), 600'000);
        probe.stop();
        state.PauseTiming();
        FetchDescriptor<ClipCard> dirty;
        dirty.predicate = CardKey::needsSync == true;
        if (pushed.code || *context->fetchCount(dirty) != 0)
            state.SkipWithError("push left cards behind");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * cards);
    probe.report(state);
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
