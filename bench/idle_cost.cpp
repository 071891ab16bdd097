// What the real program costs while nobody uses it: `pinora` on a desktop of its own (Xvfb,
// a window manager, a session bus, a private home) with a folder of cards open in its main
// window, or on a first start the onboarding (its first page, and the sync page whose ring
// turns), left alone, then minimized. The processor time it takes is read from /proc
// (utime + stime of all its threads) over a quiet minute each. Counters: cpu_percent, the
// share of one core, and ticks, the clock ticks it took over the minute.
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

// A folder of varied cards, and the window opening on it.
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
    // The window opens on the folder it showed last.
    JsonDefaultsSuite::makePrivateDirectory(QFileInfo(DefaultsSuites::appGroupPath()).path());
    JsonDefaultsSuite shared(DefaultsSuites::appGroupPath());
    if (!shared.setString(QStringLiteral("lastFolderID"),
                          folder->id().toString(QUuid::WithoutBraces).toUpper())) {
        std::fprintf(stderr, "could not choose the folder\n");
        std::exit(1);
    }
}

// What the window shows while it is left alone.
enum class Screen { Home, Onboarding, OnboardingSync };

// A first run behind the user opens the window on the cards; one ahead of them, on the
// onboarding.
void setFirstRunDone(bool done)
{
    JsonDefaultsSuite standard(DefaultsSuites::standardPath(QStringLiteral("com.brackwell.Pinora")));
    if (!standard.setBool(RootScreens::onboardingCompletedKey, done)) {
        std::fprintf(stderr, "could not set the first run\n");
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

    explicit Program(Screen screen)
    {
        setFirstRunDone(screen == Screen::Home);
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("com.brackwell.Pinora.*.info=true"));
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
                           QStringLiteral("%{category}: %{message}"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(PINORA_EXECUTABLE), {});
        sinceStart.start();
        const QString shown = screen == Screen::Home
                                  ? QStringLiteral("home shows folder 1 of 1, %1 cards").arg(cardCount)
                                  : QStringLiteral("onboarding shows page 1 of 6 (copy)");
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
            std::fprintf(stderr, "the window did not show:\n%s\n", log.constData());
            std::exit(1);
        }
        if (screen == Screen::OnboardingSync) {
            for (const char* page : {"page 2 of 6", "page 3 of 6", "page 4 of 6 (sync)"})
                turnTo(page);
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

    // Turns the onboarding on with Next to `page`, the one after the current page.
    void turnTo(const QByteArray& page)
    {
        for (int attempt = 0; attempt < 3 && !log.contains(page); ++attempt) {
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
            waitUntil(
                [&] {
                    process.waitForReadyRead(50);
                    log += process.readAll();
                    return log.contains(page);
                },
                5'000);
        }
        if (!log.contains(page)) {
            std::fprintf(stderr, "the onboarding did not reach %s:\n%s\n", page.constData(),
                         log.constData());
            std::exit(1);
        }
    }

    // The share of one core the program used over a quiet stretch, and its clock ticks.
    void measureIdle(benchmark::State& state)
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
        state.counters["cpu_percent"] = 100.0 * seconds / (double(clock.elapsed()) / 1000.0);
        state.counters["ticks"] = double(*after - *before);
    }
};

void idleShown(benchmark::State& state, Screen screen)
{
    Program pinora(screen);
    for (auto _ : state)
        pinora.measureIdle(state);
}

void idleMinimized(benchmark::State& state, Screen screen)
{
    Program pinora(screen);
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
        pinora.measureIdle(state);
}

void BM_IdleWindowShown(benchmark::State& state) { idleShown(state, Screen::Home); }
void BM_IdleWindowMinimized(benchmark::State& state) { idleMinimized(state, Screen::Home); }
void BM_IdleOnboardingShown(benchmark::State& state) { idleShown(state, Screen::Onboarding); }
void BM_IdleOnboardingMinimized(benchmark::State& state) { idleMinimized(state, Screen::Onboarding); }
void BM_IdleOnboardingSyncShown(benchmark::State& state) { idleShown(state, Screen::OnboardingSync); }
void BM_IdleOnboardingSyncMinimized(benchmark::State& state)
{
    idleMinimized(state, Screen::OnboardingSync);
}
BENCHMARK(BM_IdleWindowShown)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWindowMinimized)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOnboardingShown)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOnboardingMinimized)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOnboardingSyncShown)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleOnboardingSyncMinimized)->Iterations(1)->Unit(benchmark::kSecond);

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
