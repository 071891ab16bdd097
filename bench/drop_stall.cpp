// The GUI thread's longest gap while a drop from a slow X11 program lands: another process
// (this program started with --slow-drag-source) drags text whose transfer it holds up for
// three seconds, and xdotool carries it onto a window that takes the drop as the grid and
// the panel do, through ContentDropTypes::snapshot. Qt reads a drop's data synchronously
// on the GUI thread, so this shows what a stalling source costs there. Needs an X display
// without a window manager, and xdotool; the row is skipped without them.
#include "ContentDropTypes.h"
#include "StallMeter.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

using namespace pinora;
using namespace pinora::bench;

namespace {

constexpr int stallMs = 3000;
const QRect sourceArea(0, 0, 200, 200);
const QRect targetArea(400, 0, 300, 300);

// Text, HTML and a URI list whose transfer the source holds up, as a stalled program
// would: every format asked for answers only after `stallMs`.
class SlowMimeData final : public QMimeData {
public:
    QStringList formats() const override
    {
        return {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/html"),
                QStringLiteral("text/plain")};
    }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        QThread::msleep(stallMs);
        if (format == QLatin1String("text/html"))
            return QByteArray("<p>A slow <b>note</b></p>");
        return QByteArray("A slow note");
    }
};

class Surface : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
};

class DragSource final : public Surface {
protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        drag->setMimeData(new SlowMimeData);
        drag->exec(Qt::CopyAction);
        QGuiApplication::quit();
    }
};

class DropSurface final : public Surface {
public:
    std::shared_ptr<QMimeData> taken;
    qint64 snapshotMs = -1;

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            if (ContentDropTypes::accepts(drag->mimeData()->formats()))
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            QElapsedTimer clock;
            clock.start();
            taken = ContentDropTypes::snapshot(*drop->mimeData());
            snapshotMs = clock.elapsed();
            drop->acceptProposedAction();
            return true;
        }
        default:
            return Surface::event(event);
        }
    }
};

int runSource()
{
    DragSource source;
    source.setFlags(Qt::FramelessWindowHint);
    source.setGeometry(sourceArea);
    source.show();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QGuiApplication::exec();
}

void BM_DropFromStallingSource(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        state.SkipWithError("needs an X display and xdotool");
        return;
    }
    DropSurface target;
    target.setFlags(Qt::FramelessWindowHint);
    target.setGeometry(targetArea);
    target.show();
    StallMeter meter;
    for (auto _ : state) {
        target.taken.reset();
        QProcess source;
        source.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--slow-drag-source")});
        if (!source.waitForReadyRead(10'000)) {
            state.SkipWithError("the drag source did not start");
            return;
        }
        QThread::msleep(300); // the source's window maps; outside the measured time
        QProcess mouse;
        const QPoint from = sourceArea.center();
        const QPoint to = targetArea.center();
        const bool settled = meter.measure(
            [&] {
                mouse.start(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(from.x()),
                             QString::number(from.y()), QStringLiteral("mousedown"),
                             QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2"),
                             QStringLiteral("mousemove"), QString::number(from.x() + 20),
                             QString::number(from.y()), QStringLiteral("sleep"),
                             QStringLiteral("0.2"), QStringLiteral("mousemove"),
                             QString::number(to.x()), QString::number(to.y()),
                             QStringLiteral("sleep"), QStringLiteral("0.3"),
                             QStringLiteral("mousemove"), QString::number(to.x() + 5),
                             QString::number(to.y() + 5), QStringLiteral("sleep"),
                             QStringLiteral("0.3"), QStringLiteral("mouseup"),
                             QStringLiteral("1")});
            },
            [&] { return target.taken != nullptr; });
        source.waitForFinished(10'000);
        if (!settled) {
            state.SkipWithError("no drop arrived");
            return;
        }
        state.counters["snapshot_ms"] = double(target.snapshotMs);
        state.counters["formats_kept"] = double(target.taken->formats().size());
    }
    meter.report(state);
}
BENCHMARK(BM_DropFromStallingSource)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Without a display the row is skipped rather than the program stopped.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--slow-drag-source") == 0)
        return runSource();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
