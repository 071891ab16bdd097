// What the real program costs while nobody uses it: `pinora` on a desktop of its own (Xvfb,
// a window manager, a session bus, a private home) with a folder of cards open in its main
// window, left alone, then minimized. The processor time it takes is read from /proc
// (utime + stime of all its threads) over a quiet minute each. Counters: cpu_percent, the
// share of one core.
//
// Started outside the test environment, the program runs itself again inside it.
#include "BenchLibrary.h"
#include "GridCards.h"

#include "ClipCard.h"
#include "ClipStore.h"
#include "DefaultsSuites.h"
#include "Folder.h"
#include "JsonDefaultsSuite.h"
#include "RootScreen.h"
#include "SortKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

using namespace pinora;
using namespace pinora::bench;

namespace {

constexpr int cardCount = 200;
// What a user leaves the window to before it counts as idle: the cards drawn, the launch's
// own work (maintenance, the search index) done, and the update check the program makes a
// minute after it starts (once a day after that) answered. Without a network the check
// logs its failure; a check that succeeds logs nothing, so the wait for it has a bound.
constexpr int settleMs = 10'000;
constexpr int updateCheckDoneMs = 90'000;
constexpr int quietMs = 60'000;

// A folder of varied cards, and the first run already behind the user, so that the
// window opens on the cards.
void makeLibrary()
{
    auto made = ClipStore::makeContainer(ClipStore::configuration(DefaultsSuites::appGroupIdentifier));
    if (!made)
        fail("open", made.error());
    ModelContext context(*made);
    auto folder = Folder::make(QStringLiteral("Notes"), 0);
    context.insert(folder);
    for (int i = 0; i < cardCount; ++i) {
        auto card = gridCard(i, folder);
        context.insert(card);
        saveInBatches(context, i, cardCount);
    }
    JsonDefaultsSuite standard(DefaultsSuites::standardPath(QStringLiteral("com.brackwell.Pinora")));
    if (!RootScreens::markOnboardingCompleted(standard)) {
        std::fprintf(stderr, "could not mark the first run done\n");
        std::exit(1);
    }
    // The window opens on the folder it showed last.
    JsonDefaultsSuite::makePrivateDirectory(QFileInfo(DefaultsSuites::appGroupPath()).path());
    JsonDefaultsSuite shared(DefaultsSuites::appGroupPath());
    if (!shared.setString(QStringLiteral("lastFolderID"),
                          folder->id().toString(QUuid::WithoutBraces).toUpper())) {
        std::fprintf(stderr, "could not choose the folder\n");
        std::exit(1);
    }
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed();
}

// The processor time a process has used so far, in clock ticks.
std::optional<qint64> cpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces; the fields after it are counted from its end.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

struct Program {
    QProcess process;
    QString window;
    QByteArray log;
    QElapsedTimer sinceStart;

    Program()
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("com.brackwell.Pinora.*.info=true"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("%{category}: %{message}"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(PINORA_EXECUTABLE), {});
        sinceStart.start();
        const QString shown = QStringLiteral("home shows folder 1 of 1, %1 cards").arg(cardCount);
        const bool ready = waitUntil(
            [&] {
                process.waitForReadyRead(50);
                log += process.readAll();
                if (!log.contains(shown.toUtf8()))
                    return false;
                window = QString::fromLatin1(
                    run(QStringLiteral("xdotool"), {QStringLiteral("search"),
                                                    QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--name"), QStringLiteral("^Pinora$")})
                        .value_or(QByteArray()));
                return !window.isEmpty();
            },
            60'000);
        if (!ready) {
            std::fprintf(stderr, "the window with the cards did not show:\n%s\n", log.constData());
            std::exit(1);
        }
    }
    ~Program()
    {
        process.terminate();
        if (!process.waitForFinished(15'000)) {
            process.kill();
            process.waitForFinished(5'000);
        }
    }

    // The share of one core the program used over a quiet stretch.
    double idleCost()
    {
        QThread::msleep(settleMs);
        waitUntil(
            [&] {
                process.waitForReadyRead(50);
                log += process.readAll();
                return log.contains("update check") || sinceStart.elapsed() > updateCheckDoneMs;
            },
            updateCheckDoneMs);
        const auto before = cpuTicks(process.processId());
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(quietMs);
        const auto after = cpuTicks(process.processId());
        if (!before || !after) {
            std::fprintf(stderr, "the program ended while left alone\n");
            std::exit(1);
        }
        const double seconds = double(*after - *before) / double(sysconf(_SC_CLK_TCK));
        return 100.0 * seconds / (double(clock.elapsed()) / 1000.0);
    }
};

void BM_IdleWindowShown(benchmark::State& state)
{
    Program pinora;
    for (auto _ : state)
        state.counters["cpu_percent"] = pinora.idleCost();
}
BENCHMARK(BM_IdleWindowShown)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleWindowMinimized(benchmark::State& state)
{
    Program pinora;
    // A window manager that has only just taken the window on may not iconify it yet.
    const bool minimized = waitUntil(
        [&] {
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowminimize"), QStringLiteral("--sync"), pinora.window});
            return run(QStringLiteral("xprop"), {QStringLiteral("-id"), pinora.window,
                                                 QStringLiteral("WM_STATE")})
                .value_or(QByteArray())
                .contains("Iconic");
        },
        30'000);
    if (!minimized) {
        std::fprintf(stderr, "the window could not be minimized\n");
        std::exit(1);
    }
    for (auto _ : state)
        state.counters["cpu_percent"] = pinora.idleCost();
}
BENCHMARK(BM_IdleWindowMinimized)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    // A desktop of its own: Xvfb, openbox and a session bus, with a private home.
    if (qEnvironmentVariableIsEmpty("PINORA_TEST_ROOT")) {
        std::vector<char*> arguments{const_cast<char*>(PINORA_TEST_ENV), const_cast<char*>("--wm"),
                                     const_cast<char*>("--dbus"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execv(PINORA_TEST_ENV, arguments.data());
        std::perror("test-env.sh");
        return 1;
    }
    QCoreApplication app(argc, argv);
    makeLibrary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
