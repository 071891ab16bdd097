// The real program's start-up: from exec to the first page of cards on the screen, on a
// library of 10,000 and one of 100,000 cards. Each library is built once with its search
// data complete and its onboarding done, as a user's library is after the first start;
// then `pinora` is started again and again in that user's home, under an X server with a
// window manager and a session bus of the run's own, and timed to its "first page drawn"
// line. The first start of each library is not counted: it fills the caches a user's second
// start finds.
#include "BenchLibrary.h"

#include "ClipStore.h"
#include "JsonDefaultsSuite.h"
#include "SearchIndexer.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <unistd.h>

using namespace pinora;
using namespace pinora::bench;

namespace {

const QString appGroup = QStringLiteral("group.com.brackwell.Pinora");
const QByteArray firstPageLine = "first page drawn";

// One user's home with a library of `count` cards in one folder, shown at start.
struct User {
    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    explicit User(int count)
    {
        for (const char* dir : {"home", "config", "data", "cache", "state", "runtime"})
            QDir().mkpath(path(dir));
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), path("home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), path("state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("generic"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("com.brackwell.Pinora.app.info=true"));
        environment.remove(QStringLiteral("PINORA_TEST_HOST"));
        build(count);
    }

    QString path(const char* dir) const { return root.path() + QLatin1Char('/') + dir; }

    void build(int count)
    {
        const QString group = path("data") + QLatin1Char('/') + appGroup;
        QDir().mkpath(group);
        auto made = ClipStore::makeContainer(configurationIn(group));
        if (!made)
            fail("open", made.error());
        ModelContext context(*made);
        const auto folder = insertFolderOfCards(context, count);
        index(configurationIn(group));
        // Past the onboarding, looking at the folder.
        JsonDefaultsSuite standard(path("config") + QStringLiteral("/Pinora/com.brackwell.Pinora.json"));
        standard.setBool(QStringLiteral("onboarding.hasCompleted"), true);
        JsonDefaultsSuite shared(group + QLatin1Char('/') + appGroup + QStringLiteral(".json"));
        shared.setString(QStringLiteral("lastFolderID"), uuidText(folder->id()));
    }

    // A user's library has its search data; building it is the first start's work.
    static void index(const ModelConfiguration& configuration)
    {
        SearchIndexer indexer(configuration);
        QEventLoop loop;
        QObject::connect(&indexer, &SearchIndexer::idle, &loop, &QEventLoop::quit);
        indexer.start();
        loop.exec();
    }

    // Starts the program and waits for its first page; the time from exec to that line, in
    // seconds, or a negative number when it did not come.
    struct Start {
        // From exec to the line, seen from here; negative when the line did not come.
        double seconds = -1;
        // What the program says: from its process start, and its processor time by then.
        qint64 reportedMs = 0;
        double cpuMs = 0;
    };

    Start start() const
    {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setWorkingDirectory(path("home"));
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(PINORA_EXECUTABLE), {});
        QByteArray output;
        Start outcome;
        while (program.waitForReadyRead(30000)) {
            output += program.readAll();
            const qsizetype at = output.indexOf(firstPageLine);
            if (at < 0)
                continue;
            outcome.seconds = double(clock.nsecsElapsed()) / 1e9;
            outcome.cpuMs = cpuMsOf(program.processId());
            // "... drawn, N ms after the program started"
            const qsizetype comma = output.indexOf(',', at);
            outcome.reportedMs = output.mid(comma + 2).split(' ').value(0).toLongLong();
            break;
        }
        if (outcome.seconds < 0)
            std::fprintf(stderr, "no first page:\n%s\n", output.constData());
        program.terminate();
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        return outcome;
    }

    // The processor time a process has used so far, user and system.
    static double cpuMsOf(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // utime and stime, the 14th and 15th fields of the line.
        if (fields.size() < 13)
            return 0;
        const double ticks = fields[11].toDouble() + fields[12].toDouble();
        return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }
};

User& user(int count)
{
    static std::map<int, std::unique_ptr<User>> users;
    auto& made = users[count];
    if (!made) {
        made = std::make_unique<User>(count);
        made->start();
    }
    return *made;
}

void BM_StartToFirstPage(benchmark::State& state)
{
    const User& home = user(int(state.range(0)));
    User::Start started;
    for (auto _ : state) {
        started = home.start();
        if (started.seconds < 0) {
            state.SkipWithError("the program drew no page of cards");
            return;
        }
        state.SetIterationTime(started.seconds);
    }
    // The program's own count from its process start, beside the time seen from outside;
    // and its processor time, which a busy machine stretches less than the wall clock.
    state.counters["reported_ms"] = double(started.reportedMs);
    state.counters["cpu_ms"] = started.cpuMs;
}

double percentile95(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95));
    return sorted[at];
}

BENCHMARK(BM_StartToFirstPage)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseManualTime()
    ->ComputeStatistics("p95", percentile95)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The program needs an X server, a window manager and a session bus: of this run's own,
    // set up by the test environment, which runs this program again inside it.
    if (!qEnvironmentVariableIsSet("PINORA_TEST_ROOT")) {
        std::vector<char*> args{const_cast<char*>(PINORA_TEST_ENV), const_cast<char*>("--wm"),
                                const_cast<char*>("--dbus"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(PINORA_TEST_ENV, args.data());
        std::perror("test-env.sh");
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
