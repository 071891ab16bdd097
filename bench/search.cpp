// Search and the card list under a library of realistic size.
//
// The search library: 100,000 cards in 50 folders with a clipboard-like size mix (60 %
// under 200 bytes, 35 % up to 4 KB, 5 % up to 64 KB, one in a thousand over 1 MB) and
// types (text, links, rich text, colours, images), in several scripts with accents. It is
// built once without search data; BM_BuildSearchData builds the search data for it as a
// program meeting an existing library would, and the query benchmarks run on the result.
//
// BM_ProgramStart copies the search library, without search data, to where the program
// keeps its store and starts the program's own start-up code over it, in private user
// directories; it waits for nothing but what that start-up begins: the time until the
// store holds complete search data, then searches as the home screen does.
//
// The list library: 100,000 short cards in one folder, for opening that folder in the
// card list model and for a save reaching the model.
//
// Libraries live in the temp directory and are reused while their version matches.

#include "AppGroup.h"
#include "AppScenes.h"
#include "BenchLibrary.h"
#include "CardListModel.h"
#include "CardSearch.h"
#include "CardServices.h"
#include "CardSearchData.h"
#include "CardSearchText.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SearchResultsModel.h"
#include "SortKeys.h"
#include "StoreLaunch.h"
#include "SqliteConnection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <time.h>

using namespace pinora;

namespace {

constexpr int libraryVersion = 1;
constexpr int cardCount = 100'000;
constexpr int folderCount = 50;

using bench::configurationIn;
using bench::fail;

// The search data's own layout: a library indexed under another is indexed again.
constexpr int searchDataVersion = 4;

QString benchDir(const char* name)
{
    return QDir::tempPath() +
           QStringLiteral("/pinora-bench-%1-v%2").arg(QLatin1String(name)).arg(libraryVersion);
}

QString indexedDir()
{
    return benchDir("search-indexed") + QStringLiteral("-s%1").arg(searchDataVersion);
}

// Builds a library once with `build` into `dir`, marking it complete when done.
template <typename Build> ModelConfiguration built(const QString& dir, Build&& build)
{
    if (!QFileInfo::exists(dir + QStringLiteral("/complete"))) {
        const QString building = dir + QStringLiteral(".building");
        QDir(building).removeRecursively();
        QDir().mkpath(building);
        std::fprintf(stderr, "building %s …\n", qPrintable(dir));
        build(configurationIn(building));
        QDir(dir).removeRecursively();
        QDir().rename(building, dir);
        QFile marker(dir + QStringLiteral("/complete"));
        marker.open(QIODevice::WriteOnly);
    }
    return configurationIn(dir);
}

// ---- the search library -------------------------------------------------------------------

const QStringList syllables[] = {
    {"ka", "to", "ri", "men", "sa", "lo", "ver", "the", "and", "ing", "pa", "ste", "clip"},
    {"stra", "ße", "über", "grü", "schön", "bä", "kö", "ung", "ein", "ich"},
    {"é", "té", "ça", "fa", "ço", "rê", "ve", "où", "mè", "re"},
    {"ñа", "ма", "ско", "ва", "ри", "ё", "лка", "до", "бро"},
    {"αθ", "ή", "να", "κα", "λη", "μέ", "ρα", "σο", "φί"},
    {"東", "京", "日", "本", "語", "大", "学", "電", "話"},
    {"한", "국", "어", "서", "울", "사", "랑"},
    {"مر", "حب", "ا", "سل", "ام", "كت", "اب"},
    {"Ｆｕ", "ｌｌ", "ＡＢ", "１２"},
};

QString makeWord(std::mt19937& random)
{
    // Latin scripts most of the time, the others now and then.
    static const int weights[] = {40, 15, 15, 8, 6, 6, 4, 3, 3};
    std::discrete_distribution<int> script(std::begin(weights), std::end(weights));
    const QStringList& pool = syllables[script(random)];
    std::uniform_int_distribution<int> count(1, 3), pick(0, int(pool.size()) - 1);
    QString word;
    for (int i = count(random); i > 0; --i)
        word += pool[pick(random)];
    if (random() % 5 == 0)
        word[0] = word[0].toUpper();
    return word;
}

struct Vocabulary {
    QStringList words;
    QString pool;

    Vocabulary()
    {
        std::mt19937 random(7);
        for (int i = 0; i < 3000; ++i)
            words << makeWord(random);
        // Zipf-like reuse, so some words are common and most are rare.
        std::uniform_real_distribution<double> u(0, 1);
        while (pool.size() < 3'000'000) {
            const int index = int(std::pow(u(random), 3) * words.size());
            pool += words[index];
            pool += random() % 12 == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
        }
    }
};

const Vocabulary& vocabulary()
{
    static const Vocabulary v;
    return v;
}

int contentSize(std::mt19937& random, int index)
{
    if (index % 1000 == 999)
        return 1'048'576 + int(random() % 524'288);
    const int bucket = int(random() % 100);
    if (bucket < 60)
        return 20 + int(random() % 180);
    if (bucket < 95)
        return 200 + int(random() % 3900);
    return 4096 + int(random() % 61'440);
}

QString slice(std::mt19937& random, int size)
{
    const QString& pool = vocabulary().pool;
    QString out;
    out.reserve(size);
    while (out.size() < size) {
        const int from = int(random() % (pool.size() - 1));
        out += pool.mid(from, std::min<qsizetype>(size - out.size(), pool.size() - from));
    }
    return out;
}

void buildSearchLibrary(const ModelConfiguration& configuration)
{
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        fail("open", container.error());
    ModelContext context(*container);
    std::vector<std::shared_ptr<Folder>> folders;
    for (int f = 0; f < folderCount; ++f) {
        auto folder = Folder::make(QStringLiteral("Folder %1").arg(f), f);
        context.insert(folder);
        folders.push_back(folder);
    }
    std::mt19937 random(20261216);
    std::vector<int> placed(folderCount, 0);
    for (int i = 0; i < cardCount; ++i) {
        const int kind = int(random() % 100);
        const ClipType type = kind < 55   ? ClipType::text
                              : kind < 67 ? ClipType::link
                              : kind < 82 ? ClipType::richText
                              : kind < 87 ? ClipType::color
                                          : ClipType::image;
        QString content;
        const int size = contentSize(random, i);
        if (type == ClipType::link)
            content = QStringLiteral("https://example.org/") +
                      slice(random, 40).simplified().replace(' ', '/');
        else if (type == ClipType::color)
            content = QStringLiteral("#%1").arg(int(random() % 0xFFFFFF), 6, 16, QLatin1Char('0'));
        else if (type == ClipType::richText)
            content = QStringLiteral("<html><body><p>") +
                      slice(random, size).replace('\n', QStringLiteral("</p><p><b>")) +
                      QStringLiteral("</p></body></html>");
        else if (type == ClipType::text)
            content = slice(random, size);
        const QString title = random() % 4 == 0 ? slice(random, 24).simplified() : QString();
        const int f = i % folderCount;
        auto card = ClipCard::make(title, content, type, folders[f]);
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(placed[f]++) * SortKeys::step));
        card->setNeedsSync(false);
        context.insert(card);
        bench::saveInBatches(context, i, cardCount, 2000);
    }
}

const ModelConfiguration& searchLibrary()
{
    static const ModelConfiguration c = built(benchDir("search"), buildSearchLibrary);
    return c;
}

qint64 fileBytes(const QString& path)
{
    return QFileInfo(path).size();
}

// The search library with its search data, built by BM_BuildSearchData or here.
ModelConfiguration indexedLibrary(benchmark::State* state = nullptr);

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

Status checkpoint(SqliteConnection& connection)
{
    return connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

ModelConfiguration buildIndexed(benchmark::State* state)
{
    const ModelConfiguration base = searchLibrary();
    const QString dir = indexedDir();
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const ModelConfiguration configuration = configurationIn(dir);
    QFile::copy(base.url, configuration.url);
    const qint64 before = fileBytes(configuration.url);

    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        fail("open", container.error());
    SqliteConnection& connection = (*container)->connection();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QElapsedTimer timer;
    timer.start();
    const double mainCpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpuBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    if (auto status = CardSearchData::prepareIndexingConnection(connection); !status)
        fail("prepare", status.error());
    if (auto status = CardSearchData::install(connection, locale); !status)
        fail("install", status.error());
    double longestBatch = 0;
    CardSearchData::QueueIndexer indexer(connection, locale, 256, 2 * 1024 * 1024);
    for (;;) {
        QElapsedTimer batchTimer;
        batchTimer.start();
        auto batch = indexer.next();
        if (!batch)
            fail("index", batch.error());
        longestBatch = std::max(longestBatch, batchTimer.nsecsElapsed() / 1e6);
        if (batch->done == 0)
            break;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // On a busy machine the wall time says little; the writing thread's own time and the
    // time of all threads show what the build costs.
    const double mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpuBefore;
    const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpuBefore;
    checkpoint(connection);
    const qint64 after = fileBytes(configuration.url);

    // The text the search data covers: every card's title and search text, in UTF-8.
    qint64 covered = 0, folded = 0;
    {
        auto statement = connection.prepare(
            QStringLiteral("SELECT title, content, typeRawValue, canonicalUTI FROM ClipCard "
                           "JOIN ClipCardBody USING (pk)"));
        SqliteQuery q(connection, *statement);
        while (*q.next()) {
            const auto text = [&](int i) {
                SqlValue value = q.column(i);
                const QString* string = std::get_if<QString>(&value);
                return string ? *string : QString();
            };
            covered += text(0).toUtf8().size() +
                       CardSearchText::of(text(2), text(1), text(3)).toUtf8().size();
        }
        auto sum = connection.prepare(
            QStringLiteral("SELECT sum(length(CAST(title AS BLOB)) + "
                           "length(CAST(head AS BLOB)) + length(CAST(rest AS BLOB))) "
                           "FROM CardSearchText"));
        if (!sum)
            fail("sum", sum.error());
        SqliteQuery s(connection, *sum);
        if (*s.next())
            folded = s.columnInt(0);
    }
    if (state) {
        state->counters["build_s"] = seconds;
        state->counters["writer_cpu_s"] = mainCpu;
        state->counters["all_threads_cpu_s"] = processCpu;
        // Folding included; the write lock is held for a part of it only.
        state->counters["longest_batch_ms"] = longestBatch;
        state->counters["covered_MB"] = covered / 1e6;
        state->counters["folded_text_MB"] = folded / 1e6;
        state->counters["search_data_MB"] = (after - before) / 1e6;
        state->counters["data_per_text"] = double(after - before) / double(covered);
    }
    QFile marker(dir + QStringLiteral("/complete"));
    marker.open(QIODevice::WriteOnly);
    return configuration;
}

ModelConfiguration indexedLibrary(benchmark::State* state)
{
    const QString dir = indexedDir();
    if (!state && QFileInfo::exists(dir + QStringLiteral("/complete")))
        return configurationIn(dir);
    return buildIndexed(state);
}

void BM_BuildSearchData(benchmark::State& state)
{
    searchLibrary();
    for (auto _ : state)
        indexedLibrary(&state);
}
BENCHMARK(BM_BuildSearchData)->Iterations(1)->Unit(benchmark::kSecond);

// 0: pieces of three to eight characters of words, common words more often; 1: pieces of
// one or two characters; 2: whole words of three characters or more, any word alike.
QStringList queries(int kind)
{
    std::mt19937 random(99);
    QStringList out;
    const QStringList& words = vocabulary().words;
    if (kind == 2) {
        while (out.size() < 300) {
            const QString word = words[int(random() % words.size())];
            if (word.size() >= 3)
                out << word;
        }
        return out;
    }
    const bool shortOnes = kind == 1;
    while (out.size() < 300) {
        const QString word = words[int(std::pow(double(random() % 1000) / 1000, 2) * words.size())];
        const int length = shortOnes ? 1 + int(random() % 2) : 3 + int(random() % 6);
        if (word.size() < length)
            continue;
        QString query = word.mid(int(random() % (word.size() - length + 1)), length);
        if (random() % 3 == 0)
            query = query.toUpper();
        out << query;
    }
    return out;
}

// p50 and p95 of the times in `ms` by the length of their query, as counters named
// `<prefix>p50_ms_<class>` and `<prefix>p95_ms_<class>`.
void reportByLength(benchmark::State& state, const std::vector<std::pair<qsizetype, double>>& ms,
                    const std::string& prefix = {})
{
    struct Class {
        const char* name;
        qsizetype shortest, longest;
    };
    static const Class classes[] = {{"1_2", 1, 2}, {"3", 3, 3},         {"4_5", 4, 5},
                                    {"6_8", 6, 8}, {"9up", 9, 1 << 30}, {"3up", 3, 1 << 30}};
    for (const Class& c : classes) {
        std::vector<double> times;
        for (const auto& [length, time] : ms) {
            if (length >= c.shortest && length <= c.longest)
                times.push_back(time);
        }
        if (times.empty())
            continue;
        std::sort(times.begin(), times.end());
        state.counters[prefix + "p50_ms_" + c.name] = times[times.size() / 2];
        state.counters[prefix + "p95_ms_" + c.name] = times[times.size() * 95 / 100];
        if (prefix.empty())
            state.counters[std::string("n_") + c.name] = double(times.size());
    }
}

struct QueryRun {
    std::unique_ptr<ModelContext> reader;
    CardSearchData::LiveCards live;
    const QLocale locale{QLocale::English, QLocale::UnitedStates};
    std::vector<std::pair<qsizetype, double>> ms;
    // Until the first groups were handed on, as the results view shows them: the first
    // screen. A query that finds nothing counts its whole time, as its empty state waits.
    std::vector<std::pair<qsizetype, double>> firstMs;
    qint64 results = 0;
    qint64 searches = 0;

    QueryRun()
    {
        auto opened = ClipStore::makeReadingContext(indexedLibrary());
        if (!opened)
            fail("reader", opened.error());
        reader = std::move(*opened);
        CardSearchData::prepareSearchingConnection(reader->container()->connection());
    }

    void search(const QString& query)
    {
        QElapsedTimer timer;
        timer.start();
        std::optional<double> first;
        const SearchOutcome outcome =
            CardSearch::searchNow(*reader, live, query, locale, {}, [&](const QList<SearchGroup>&) {
                if (!first)
                    first = timer.nsecsElapsed() / 1e6;
            });
        const double whole = timer.nsecsElapsed() / 1e6;
        ms.emplace_back(query.size(), whole);
        firstMs.emplace_back(query.size(), first.value_or(whole));
        for (const auto& group : outcome.groups)
            results += group.cardIDs.size();
        ++searches;
    }
};

// Each query on its own, as after a pause or a paste: nothing found before helps. Beside
// the time of the whole search, the time until its first groups were handed on.
void BM_Query(benchmark::State& state)
{
    const std::size_t heapBefore = mallinfo2().uordblks;
    QueryRun run;
    const QStringList list = queries(int(state.range(0)));
    sqlite3_int64 highwater = 0;
    for (auto _ : state) {
        run.ms.clear();
        run.firstMs.clear();
        sqlite3_memory_highwater(1);
        for (const QString& query : list) {
            run.live.setFound(std::nullopt);
            run.search(query);
        }
        highwater = std::max(highwater, sqlite3_memory_highwater(0));
    }
    reportByLength(state, run.ms);
    reportByLength(state, run.firstMs, "first_");
    state.counters["cards_per_query"] = double(run.results) / double(run.searches);
    state.counters["sqlite_peak_MB"] = highwater / 1e6;
    // The reading connection, its cache of live card keys and the last results.
    state.counters["search_heap_MB"] = double(mallinfo2().uordblks - heapBefore) / 1e6;
}
BENCHMARK(BM_Query)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

// Each query just after the library changed, as after a save: the live cards the search
// keeps are read again, the folders at once and each folder's cards when the search
// comes to it.
void BM_QueryAfterChange(benchmark::State& state)
{
    QueryRun run;
    const QStringList list = queries(int(state.range(0))).mid(0, 100);
    for (auto _ : state) {
        run.ms.clear();
        run.firstMs.clear();
        for (const QString& query : list) {
            run.live = {};
            run.search(query);
        }
    }
    reportByLength(state, run.ms);
    reportByLength(state, run.firstMs, "first_");
}
BENCHMARK(BM_QueryAfterChange)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

// Each query typed a character at a time, every keystroke searched, as when the user types
// slower than the debounce: each search after the first extends the one before. With a
// second argument of 1, each query typed out is then erased a character at a time, and
// the erasing is timed.
void BM_TypedQuery(benchmark::State& state)
{
    const std::size_t heapBefore = mallinfo2().uordblks;
    QueryRun run;
    // A fifth of the queries, typed out: as many searches as the queries on their own.
    const QStringList list = queries(int(state.range(0))).mid(0, 60);
    const bool erase = state.range(1) != 0;
    for (auto _ : state) {
        run.ms.clear();
        run.firstMs.clear();
        for (const QString& query : list) {
            run.live.setFound(std::nullopt);
            for (qsizetype length = 1; length <= query.size(); ++length)
                run.search(query.left(length));
            if (!erase)
                continue;
            // Only the erasing is timed.
            run.ms.resize(run.ms.size() - std::size_t(query.size()));
            run.firstMs.resize(run.firstMs.size() - std::size_t(query.size()));
            for (qsizetype length = query.size() - 1; length >= 1; --length)
                run.search(query.left(length));
        }
    }
    reportByLength(state, run.ms);
    reportByLength(state, run.firstMs, "first_");
    state.counters["cards_per_query"] = double(run.results) / double(run.searches);
    state.counters["search_heap_MB"] = double(mallinfo2().uordblks - heapBefore) / 1e6;
}
BENCHMARK(BM_TypedQuery)
    ->Args({0, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The results view showing a query's first screen: once the search is done, the cells of
// its first twelve rows (four columns) are asked for, as the view lays them out. Counters:
// gui_cpu_ms, the GUI thread's time from the asks until every cell asked for is in, and
// shown_ms, the time that takes; medians over the queries.
void BM_SearchResultsFirstScreen(benchmark::State& state)
{
    auto container = ClipStore::makeContainer(indexedLibrary());
    if (!container)
        fail("open", container.error());
    ModelContext context(*container);
    bench::CardServices services(context, QFileInfo(indexedLibrary().url).absolutePath());
    CardSearch search(indexedLibrary(), QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList list = queries(0).mid(0, 50);
    const auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    std::vector<double> cpu;
    std::vector<double> shown;
    for (auto _ : state) {
        for (const QString& query : list) {
            SearchResultsModel model;
            model.setEnvironment(services.environment.get());
            model.setColumns(4);
            model.setSearchText(query);
            model.setCardSearch(&search);
            while (model.isBusy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            QElapsedTimer wall;
            wall.start();
            const double cpuBefore = threadMs();
            for (int row = 0; row < std::min(model.rowCount(), 12); ++row)
                benchmark::DoNotOptimize(model.cellsOfRow(row));
            // Sleeps until the next event: a loop that polled would count as the GUI's time.
            while (model.isReadingCells())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            cpu.push_back(threadMs() - cpuBefore);
            shown.push_back(double(wall.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(shown.begin(), shown.end());
    state.counters["gui_cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["gui_cpu_p95_ms"] = cpu[cpu.size() * 95 / 100];
    state.counters["shown_ms"] = shown[shown.size() / 2];
}
BENCHMARK(BM_SearchResultsFirstScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the program's own start ---------------------------------------------------------------

// Points the user's directories at `root`, so that the program started here meets only the
// library put there, and leaves the user's own files, exports and bus alone.
void usePrivateUserDirectories(const QString& root)
{
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = root + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(dir));
    }
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv(AppScenes::testHostVariable);
}

// Whether the store holds search data for every card, read on a connection of our own.
bool searchDataComplete(const ModelConfiguration& configuration)
{
    auto reader = ClipStore::makeReadingContext(configuration);
    if (!reader)
        return false;
    SqliteConnection& connection = (*reader)->container()->connection();
    if (!CardSearchData::prepareConnection(connection))
        return false;
    auto installed = CardSearchData::isInstalled(connection);
    if (!installed || !*installed)
        return false;
    auto queued = CardSearchData::queuedCount(connection);
    return queued && *queued == 0;
}

// Runs the event loop until `done` or `limitMs`, and tells the longest time the loop did
// not get round to a timer of `tickMs`: what a window of the program would have stalled.
struct LoopWatch {
    double longestStallMs = 0;

    bool runUntil(const std::function<bool()>& done, qint64 limitMs, int tickMs)
    {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.nsecsElapsed();
        bool finished = false;
        QTimer tick;
        tick.setInterval(tickMs);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestStallMs =
                std::max(longestStallMs, (clock.nsecsElapsed() - last) / 1e6 - tickMs);
            if (done())
                finished = true;
            // The check is ours, not the program's: it does not count as a stall.
            last = clock.nsecsElapsed();
            if (finished || clock.elapsed() > limitMs)
                loop.quit();
        });
        tick.start();
        loop.exec();
        return finished;
    }
};

void BM_ProgramStart(benchmark::State& state)
{
    const ModelConfiguration library = searchLibrary();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pinora-bench-program-XXXXXX"));
    usePrivateUserDirectories(home.path());
    const ModelConfiguration store = ClipStore::configuration(AppGroup::identifier);
    QDir().mkpath(QFileInfo(store.url).absolutePath());
    if (!QFile::copy(library.url, store.url)) {
        state.SkipWithError("the library was not copied");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        AppScenes::Options options;
        options.testHost = false;
        AppScenes scenes(options);
        // A library of a former layout is moved over in the background first.
        if (scenes.launch()->isUpdating()) {
            QEventLoop updated;
            QObject::connect(scenes.launch(), &StoreLaunch::isUpdatingChanged, &updated,
                             &QEventLoop::quit);
            updated.exec();
        }
        state.counters["start_ms"] = clock.nsecsElapsed() / 1e6;
        if (!scenes.services()) {
            state.SkipWithError("the store did not open");
            return;
        }
        // Checking reads the store; every few seconds is enough for a build of a minute.
        QElapsedTimer sinceCheck;
        sinceCheck.start();
        const auto indexed = [&] {
            if (sinceCheck.elapsed() < 2000)
                return false;
            sinceCheck.restart();
            return searchDataComplete(store);
        };
        LoopWatch watch;
        const double guiCpuBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        if (!watch.runUntil(indexed, 30 * 60 * 1000, 10)) {
            state.SkipWithError("the program never completed the search data");
            return;
        }
        state.counters["background_build_s"] = clock.nsecsElapsed() / 1e9;
        // On a loaded machine a stall may be the scheduler's; the GUI thread's own time
        // (our checks included) tells whether it had work to do.
        state.counters["gui_longest_stall_ms"] = watch.longestStallMs;
        state.counters["gui_thread_cpu_s"] = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiCpuBefore;

        // The home screen's search: its own thread and connection, the groups handed on as
        // they are found; the first ones fill the first screen.
        CardSearch search(scenes.services()->container()->configuration());
        std::vector<std::pair<qsizetype, double>> ms, firstMs;
        for (const QString& query : queries(0) + queries(2).mid(0, 100)) {
            QElapsedTimer timer;
            timer.start();
            std::optional<double> first;
            QObject receiver;
            auto task = search.search(query, &receiver, [&](const QList<SearchGroup>&) {
                if (!first)
                    first = timer.nsecsElapsed() / 1e6;
            });
            const SearchOutcome outcome = QCoro::waitFor(task);
            const double whole = timer.nsecsElapsed() / 1e6;
            if (outcome.error) {
                state.SkipWithError("a search failed");
                return;
            }
            ms.emplace_back(query.size(), whole);
            firstMs.emplace_back(query.size(), first.value_or(whole));
        }
        reportByLength(state, ms);
        reportByLength(state, firstMs, "first_");
    }
}
BENCHMARK(BM_ProgramStart)->Iterations(1)->Unit(benchmark::kSecond);

// ---- the list library ---------------------------------------------------------------------

QUuid listFolderId()
{
    return QUuid::createUuidV5(QUuid(QStringLiteral("4c2f0a52-8d1e-4b6a-9a57-1f0f3c1d2e71")),
                               QStringLiteral("one big folder"));
}

void buildListLibrary(const ModelConfiguration& configuration)
{
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        fail("open", container.error());
    ModelContext context(*container);
    auto folder = Folder::make(QStringLiteral("Everything"), 0);
    folder->setId(listFolderId());
    context.insert(folder);
    std::mt19937 random(3);
    for (int i = 0; i < cardCount; ++i) {
        auto card = ClipCard::make(QString(), slice(random, 20 + int(random() % 300)),
                                   ClipType::text, folder);
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(i + 10) * SortKeys::step));
        context.insert(card);
        bench::saveInBatches(context, i, cardCount);
    }
}

const ModelConfiguration& listLibrary()
{
    static const ModelConfiguration c = built(benchDir("list"), buildListLibrary);
    return c;
}

std::shared_ptr<ModelContainer> openList()
{
    auto container = ClipStore::makeContainer(listLibrary());
    if (!container)
        fail("open", container.error());
    return *container;
}

void BM_OpenFolderFirst50Rows(benchmark::State& state)
{
    ModelContext context(openList());
    for (auto _ : state) {
        CardListModel model(context);
        model.setScope(CardScope::folder(listFolderId()));
        for (int row = 0; row < 50; ++row)
            benchmark::DoNotOptimize(model.data(model.index(row), CardListModel::PreviewRole));
        if (model.rowCount() < 50)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_OpenFolderFirst50Rows)->Unit(benchmark::kMillisecond);

void BM_ModelMemoryScrolledThrough(benchmark::State& state)
{
    ModelContext context(openList());
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto model = std::make_unique<CardListModel>(context);
        model->setScope(CardScope::folder(listFolderId()));
        // Pages and cells are read on the pool and come in with the event loop.
        const auto settle = [&model] {
            while (model->isReadingRows())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        while (model->canFetchMore()) {
            model->fetchMore();
            settle();
        }
        for (int row = 0; row < model->rowCount(); row += 37)
            benchmark::DoNotOptimize(model->data(model->index(row), CardListModel::PreviewRole));
        settle();
        state.counters["rows"] = model->rowCount();
        state.counters["model_MB"] = double(mallinfo2().uordblks - before) / 1e6;
    }
}
BENCHMARK(BM_ModelMemoryScrolledThrough)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SaveToRowInsert(benchmark::State& state)
{
    ModelContext context(openList());
    CardListModel model(context);
    model.setScope(CardScope::folder(listFolderId()));
    FetchDescriptor<Folder> byId;
    byId.predicate = FolderKey::id == listFolderId();
    auto folder = (*context.fetch(byId)).first();
    QElapsedTimer timer;
    qint64 insertedAt = -1;
    qint64 savedAt = -1;
    double saveTotal = 0;
    int inserts = 0;
    // The context announces the save before the process-wide signal the model follows.
    QObject::connect(&context, &ModelContext::didSave, [&] { savedAt = timer.nsecsElapsed(); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] {
        insertedAt = timer.nsecsElapsed();
        ++inserts;
    });
    for (auto _ : state) {
        auto card = ClipCard::make(QString(), QStringLiteral("fresh"), ClipType::text, folder);
        card->setSortKey(SortKeys::pad(SortKeys::base));
        context.insert(card);
        inserts = 0;
        timer.start();
        if (auto saved = context.save(); !saved)
            fail("save", saved.error());
        saveTotal += timer.nsecsElapsed() / 1e6;
        state.SetIterationTime((insertedAt - savedAt) / 1e9);
        if (inserts != 1)
            state.SkipWithError("not one row insert");
        state.PauseTiming();
        context.remove(card);
        (void)context.save();
        state.ResumeTiming();
    }
    state.counters["whole_save_ms"] = saveTotal / double(state.iterations());
}
BENCHMARK(BM_SaveToRowInsert)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The program's own start-up makes windows and a tray icon: it runs under what the
    // program runs under, off screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
