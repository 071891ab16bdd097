// The card grid's view over a folder of 100,000 cards: opening it, a jump far down the
// folder, and scrolling one row, each up to a rendered frame (software renderer, offscreen).
#include "BenchLibrary.h"
#include "CardServices.h"

#include "CardAssets.h"
#include "CardCopyFeedback.h"
#include "CardSelection.h"
#include "CardsEnvironment.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "MemoryPasteboard.h"
#include "SortKeys.h"
#include "ToastCenter.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <random>

Q_IMPORT_QML_PLUGIN(Pinora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_ClipUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AppUIPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using namespace pinora::bench;

namespace {

constexpr int cardCount = 100'000;

struct Library {
    QTemporaryDir dir;
    std::shared_ptr<ModelContainer> container;
    std::unique_ptr<ModelContext> context;
    QUuid folderID;

    Library()
    {
        auto made = ClipStore::makeContainer(configurationIn(dir.path()));
        if (!made)
            fail("open", made.error());
        container = *made;
        context = std::make_unique<ModelContext>(container);
        folderID = insertFolderOfCards(*context, cardCount)->id();
    }
};

Library& library()
{
    static Library built;
    return built;
}

// One window showing the grid of the library's folder.
struct GridWindow : CardServices {
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow window;
    QQuickItem* cells = nullptr;

    GridWindow() : CardServices(*library().context, library().dir.path())
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.rootContext()->setContextProperty(QStringLiteral("cardsEnvironment"),
                                                 environment.get());
        QQmlComponent component(&engine);
        component.setData(QStringLiteral(R"(
            import QtQuick
            import Pinora.Cards
            CardsListView {
                width: 900; height: 700
                environment: cardsEnvironment
                scope: ({ folder: "%1" })
            }
        )")
                              .arg(library().folderID.toString(QUuid::WithoutBraces))
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/bench/Grid.qml")));
        root.reset(component.create());
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (!item) {
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        window.resize(900, 700);
        item->setParentItem(window.contentItem());
        window.show();
        cells = root->property("flickable").value<QQuickItem*>();
        // The folder's first page is read on the pool: the window is opened once it is in.
        QElapsedTimer waited;
        waited.start();
        while (cells->property("count").toInt() == 0 && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        frame();
    }

    // Lays out and draws one frame, as the scene graph does on a vsync.
    // Posted work (the view asking its model for the next page) runs first.
    void frame()
    {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.grabWindow());
    }
    double bottom() const
    {
        return std::max(0.0, cells->property("contentHeight").toDouble() - cells->height());
    }
};

void BM_OpenGridOfFolder(benchmark::State& state)
{
    library();
    for (auto _ : state) {
        GridWindow grid;
        benchmark::DoNotOptimize(grid.cells);
    }
}
BENCHMARK(BM_OpenGridOfFolder)->Unit(benchmark::kMillisecond);

void BM_JumpFarIntoFolder(benchmark::State& state)
{
    GridWindow grid;
    std::mt19937 random(7);
    // The view reads pages as it nears its end: first scroll far enough to have some.
    for (int i = 0; i < 300; ++i) {
        grid.cells->setProperty("contentY", grid.bottom());
        grid.frame();
    }
    for (auto _ : state) {
        grid.cells->setProperty("contentY", double(random() % qint64(grid.bottom() + 1)));
        grid.frame();
    }
    state.counters["rows_loaded"] = grid.cells->property("count").toDouble();
}
BENCHMARK(BM_JumpFarIntoFolder)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_ScrollOneRow(benchmark::State& state)
{
    GridWindow grid;
    double y = 0;
    for (auto _ : state) {
        y = std::min(y + 170, grid.bottom());
        grid.cells->setProperty("contentY", y);
        grid.frame();
    }
    state.counters["rows_loaded"] = grid.cells->property("count").toDouble();
    state.counters["contentY"] = grid.cells->property("contentY").toDouble();
}
BENCHMARK(BM_ScrollOneRow)->Iterations(500)->Unit(benchmark::kMillisecond);

// What a frame costs without the view moving: the floor under the two above.
void BM_StillFrame(benchmark::State& state)
{
    GridWindow grid;
    for (auto _ : state)
        grid.frame();
}
BENCHMARK(BM_StillFrame)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
