// The GUI thread's longest gap while the window does what a user asks of a large library
// (100,000 cards, one of them 20 MB of text and one 13.9 MB of rich text): a 5 ms timer on
// the GUI thread notes every gap between its ticks. Counters: max_stall_ms, the longest
// gap, and stalls_over_16ms, the gaps that cost a frame. The sign-out and pull rows work on
// libraries of their own (20,000 cards of which 5,000 images; an account of 10,000 cards),
// with a card list following the store as the window's grid does.
#include "BenchLibrary.h"

#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardGrid.h"
#include "CardListModel.h"
#include "CardScope.h"
#include "CardSelection.h"
#include "CardsEnvironment.h"
#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "ClipStore.h"
#include "DailyHintModel.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "SignOutCoordinator.h"
#include "SortKeys.h"
#include "SyncBenchAccount.h"
#include "SyncPreferences.h"
#include "SyncPuller.h"
#include "ToastCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace pinora;
using namespace pinora::bench;

namespace {

constexpr int cardCount = 100'000;

struct Library {
    QTemporaryDir dir;
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    QUuid largeText;
    QUuid largeRichText;

    Library()
    {
        auto made = ClipStore::makeContainer(configurationIn(dir.path()));
        if (!made)
            fail("open", made.error());
        container = *made;
        context = std::make_unique<ModelContext>(container);
        auto folder = Folder::make(QStringLiteral("Everything"), 0);
        context->insert(folder);
        const ClipType types[] = {ClipType::text, ClipType::text, ClipType::richText};
        for (int i = 0; i < cardCount; ++i) {
            auto card = ClipCard::make(QString(), QStringLiteral("A note %1 to keep.").arg(i),
                                       types[i % 3], folder);
            card->setFolderID(folder->id());
            card->setSortKey(SortKeys::pad(SortKeys::base + qint64(i + 10) * SortKeys::step));
            context->insert(card);
            saveInBatches(*context, i, cardCount);
        }
        largeText = add(QString(20 * 1024 * 1024, QLatin1Char('x')), ClipType::text, folder);
        QString html = QStringLiteral("<p>");
        while (html.size() < 13'900'000)
            html += QStringLiteral("Some <b>rich</b> text, ");
        html += QStringLiteral("</p>");
        largeRichText = add(html, ClipType::richText, folder);
        // The objects leave memory, as cards do that nobody looks at.
        context = std::make_unique<ModelContext>(container);
    }

    QUuid add(const QString& body, ClipType type, const std::shared_ptr<Folder>& folder)
    {
        auto card = ClipCard::make(QString(), body, type, folder);
        card->setFolderID(folder->id());
        context->insert(card);
        if (auto saved = context->save(); !saved)
            fail("save", saved.error());
        return card->id();
    }
};

Library& library()
{
    static Library built;
    return built;
}

// Ticks every 5 ms on the GUI thread and keeps the longest gap between two ticks.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    // Runs `action`, then the event loop until `done`, with the timer going throughout.
    template <typename Action, typename Done> void measure(Action&& action, Done&& done)
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
        action();
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        tick();
        m_timer.stop();
    }

    void report(benchmark::State& state) const
    {
        state.counters["max_stall_ms"] = m_maxMs;
        state.counters["stalls_over_16ms"] = m_over16;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double gapMs = double(now - m_last) / 1e6;
        m_last = now;
        m_maxMs = std::max(m_maxMs, gapMs);
        if (gapMs > 16)
            ++m_over16;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_maxMs = 0;
    int m_over16 = 0;
};

// What the main window hands its card views.
struct Window {
    MemoryPasteboard board;
    LocalCardAssets assets{ImageStore(library().dir.path() + QStringLiteral("/blobs"))};
    ToastCenter toast;
    CardCopyFeedback feedback{
        board, assets,
        [](QByteArray, CancellationToken) -> QCoro::Task<ImageTextRecognition::Outcome> {
            co_return ImageTextRecognition::Failure::cancelled;
        }};
    CardSelection selection{&toast};
    std::unique_ptr<CardsEnvironment> environment;
    CardGrid grid;

    Window()
    {
        CardsEnvironment::Services services;
        services.context = library().context.get();
        services.toast = &toast;
        services.copyFeedback = &feedback;
        services.selection = &selection;
        services.assets = &assets;
        services.pasteboard = &board;
        environment = std::make_unique<CardsEnvironment>(std::move(services));
        grid.setEnvironment(environment.get());
    }
};

void BM_OpenMenuOfLargeCard(benchmark::State& state)
{
    Library& lib = library();
    Window window;
    StallMeter meter;
    for (auto _ : state) {
        meter.measure(
            [&] {
                benchmark::DoNotOptimize(window.grid.menuEntries(lib.largeText));
                benchmark::DoNotOptimize(window.grid.folderTargets(lib.largeText));
            },
            [] { return true; });
    }
    meter.report(state);
}
BENCHMARK(BM_OpenMenuOfLargeCard)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_TipOfTheDayRefresh(benchmark::State& state)
{
    Library& lib = library();
    MemoryDefaultsSuite shared;
    DailyHintModel model(PastePermissionTip(),
                         DailyHintModel::Sources{&shared, [] { return false; }, {}});
    const auto folders = Folder::live(*lib.context);
    StallMeter meter;
    for (auto _ : state)
        meter.measure([&] { model.refreshSignals(folders, *lib.context); }, [] { return true; });
    meter.report(state);
}
BENCHMARK(BM_TipOfTheDayRefresh)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_CopyLargeRichTextAsPlainText(benchmark::State& state)
{
    Library& lib = library();
    Window window;
    StallMeter meter;
    for (auto _ : state) {
        const qint64 before = window.board.changeCount();
        meter.measure(
            [&] { window.grid.perform(lib.largeRichText, QStringLiteral("copyAsPlainText")); },
            [&] { return window.board.changeCount() != before; });
    }
    meter.report(state);
}
BENCHMARK(BM_CopyLargeRichTextAsPlainText)->Iterations(3)->Unit(benchmark::kMillisecond);

// Runs `task` and keeps what it gives, for a meter that waits until it is there.
template <typename T> QCoro::Task<void> keepResult(QCoro::Task<T> task, std::optional<T>& out)
{
    T value = co_await std::move(task);
    out.emplace(std::move(value));
}

// A store of its own in `dir` with a main context, as the program opens it.
struct OwnStore {
    ModelConfiguration configuration;
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    ImageStore images;

    explicit OwnStore(const QString& dir)
        : configuration(configurationIn(dir)), images(dir + QStringLiteral("/blobs"))
    {
        auto made = ClipStore::makeContainer(configuration);
        if (!made)
            fail("open", made.error());
        container = *made;
        context = std::make_unique<ModelContext>(container);
    }
};

// 20,000 cards in one folder, every fourth an image with its two files; returns the folder.
QUuid fillForSignOut(OwnStore& store)
{
    constexpr int cards = 20'000;
    const QByteArray original(48 * 1024, 'o');
    const QByteArray thumbnail(6 * 1024, 't');
    auto folder = Folder::make(QStringLiteral("Everything"), 0);
    store.context->insert(folder);
    for (int i = 0; i < cards; ++i) {
        const bool image = i % 4 == 0;
        auto card = ClipCard::make(QString(), image ? QString() : QStringLiteral("Note %1").arg(i),
                                   image ? ClipType::image : ClipType::text, folder);
        card->setFolderID(folder->id());
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(i + 10) * SortKeys::step));
        store.context->insert(card);
        if (image) {
            store.images.store(original, card->id(), BlobKind::original);
            store.images.store(thumbnail, card->id(), BlobKind::thumbnail);
        }
        saveInBatches(*store.context, i, cards);
    }
    const QUuid id = folder->id();
    store.context = std::make_unique<ModelContext>(store.container);
    return id;
}

void BM_SignOutReset(benchmark::State& state)
{
    StallMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        OwnStore store(dir.path());
        const QUuid folder = fillForSignOut(store);
        CardListModel list(*store.context);
        list.setScope(CardScope::folder(folder));
        ClipLocalStore local(*store.context, store.images);
        MemoryDefaultsSuite progress;
        SignOutCoordinator coordinator(local, progress, {});
        (void)SyncPreferences::setPendingSignOut(QStringLiteral("bench"));
        state.ResumeTiming();
        std::optional<SignOutCoordinator::ResetResult> result;
        meter.measure([&] { keepResult(coordinator.resetAfterSignOut(), result); },
                      [&] { return result.has_value(); });
        state.PauseTiming();
        if (result != SignOutCoordinator::ResetResult::cleared ||
            *store.context->fetchCount(FetchDescriptor<ClipCard>()) != 0 ||
            !store.images.storedFiles().isEmpty())
            state.SkipWithError("the reset left data behind");
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_SignOutReset)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PullCards(benchmark::State& state)
{
    constexpr int cards = 10'000;
    testing::FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    seedAccount(backend, cards);
    const auto transport = transportTo(backend);
    StallMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        OwnStore store(dir.path());
        CardListModel list(*store.context);
        list.setScope(CardScope::smart(SmartFolder::recents));
        ClipLocalStore local(*store.context, store.images);
        MemoryDefaultsSuite progress;
        SyncPuller puller(local, transport, progress);
        state.ResumeTiming();
        std::optional<BackendResult<void>> pulled;
        meter.measure([&] { keepResult(puller.pull(), pulled); },
                      [&] { return pulled.has_value(); });
        state.PauseTiming();
        if (!*pulled || *store.context->fetchCount(FetchDescriptor<ClipCard>()) != cards)
            state.SkipWithError("the pull failed");
        state.ResumeTiming();
    }
    meter.report(state);
}
BENCHMARK(BM_PullCards)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The sign-out writes its markers and clears share copies where the user's would be.
    QTemporaryDir home;
    for (const char* place :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
        const QString path = home.path() + QLatin1Char('/') + QLatin1String(place);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(place, path.toUtf8());
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
