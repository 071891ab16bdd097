// The GUI thread's longest gap while the window does what a user asks of a large library
// (100,000 cards, one of them 20 MB of text and one 13.9 MB of rich text): a 5 ms timer on
// the GUI thread notes every gap between its ticks. Counters: max_stall_ms, the longest
// gap, and stalls_over_16ms, the gaps that cost a frame.
#include "BenchLibrary.h"

#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardGrid.h"
#include "CardSelection.h"
#include "CardsEnvironment.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "DailyHintModel.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "SortKeys.h"
#include "ToastCenter.h"

#include <QCoreApplication>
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
