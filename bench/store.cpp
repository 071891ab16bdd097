// The store under a library of realistic size: 100,000 cards in 50 folders, texts of
// 200 B to 20 KB (log-uniform, so most are short) and one image card in twenty. The
// library is built once into the temp directory and reused while its layout version
// matches; delete the directory to rebuild it.
//
// The one-card save inserts a card and saves it (one fsync); the card is deleted again
// outside the timed part, so the library keeps its size across runs. Card creation does
// the same through ClipCreation (the "write" lease and the card's place in its folder).

#include "BenchLibrary.h"
#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipLocalStore.h"
#include "ClipQueries.h"
#include "ClipStore.h"
#include "Folder.h"
#include "FormerLayoutStore.h"
#include "ImageStore.h"
#include "ModelContext.h"
#include "SortKeys.h"
#include "SqliteConnection.h"
#include "StoreWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace pinora;

namespace {

constexpr int libraryVersion = 2;
constexpr int cardCount = 100'000;
constexpr int folderCount = 50;
constexpr int pageSize = 50;

QUuid namedUuid(const QString& name)
{
    static const QUuid space(QStringLiteral("4c2f0a52-8d1e-4b6a-9a57-1f0f3c1d2e71"));
    return QUuid::createUuidV5(space, name);
}

QUuid folderId(int n)
{
    return namedUuid(QStringLiteral("folder-%1").arg(n));
}

QString libraryDir()
{
    return QDir::tempPath() + QStringLiteral("/pinora-bench-store-v%1").arg(libraryVersion);
}

using bench::configurationIn;
using bench::fail;

void buildLibrary(const QString& dir)
{
    std::fprintf(stderr, "building the benchmark library in %s …\n", qPrintable(dir));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    auto container = ClipStore::makeContainer(configurationIn(dir));
    if (!container)
        fail("open", container.error());
    ModelContext context(*container);

    std::mt19937 random(20240501);
    std::uniform_real_distribution<double> logSize(std::log(200.0), std::log(20'000.0));
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz     \n.,0123456789");
    std::uniform_int_distribution<int> letter(0, int(alphabet.size()) - 1);
    // One pool of text; each card takes a slice of it, so building stays quick.
    QString pool;
    pool.reserve(40'000);
    while (pool.size() < 40'000)
        pool.append(alphabet[letter(random)]);

    std::vector<std::shared_ptr<Folder>> folders;
    for (int f = 0; f < folderCount; ++f) {
        auto folder = Folder::make(QStringLiteral("Folder %1").arg(f), f);
        folder->setId(folderId(f));
        context.insert(folder);
        folders.push_back(folder);
    }
    std::vector<int> placed(folderCount, 0);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
    std::uniform_int_distribution<int> offset(0, 20'000);
    for (int i = 0; i < cardCount; ++i) {
        const int f = i % folderCount;
        const bool image = i % 20 == 7;
        const int size = int(std::exp(logSize(random)));
        const QString content = image ? QString() : pool.mid(offset(random), size);
        auto card =
            ClipCard::make({}, content, image ? ClipType::image : ClipType::text, folders[f]);
        if (image)
            card->setBlobID(card->id().toString(QUuid::WithoutBraces).toUpper());
        card->setByteSize(image ? 150'000 : content.size());
        card->setCreatedAt(start.addSecs(i * 300));
        card->setUpdatedAt(card->createdAt());
        if (i % 3 == 0)
            card->setLastUsedAt(card->createdAt().addSecs(3600));
        if (i % 97 == 0)
            card->setDeletedAt(card->createdAt().addSecs(60));
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(placed[f]++) * SortKeys::step));
        card->setNeedsSync(false);
        context.insert(card);
        bench::saveInBatches(context, i, cardCount);
    }
}

// The library's configuration, built on first use in this process when missing.
const ModelConfiguration& library()
{
    static const ModelConfiguration configuration = [] {
        const QString dir = libraryDir();
        if (!QFileInfo::exists(dir + QStringLiteral("/complete"))) {
            const QString building = dir + QStringLiteral(".building");
            buildLibrary(building);
            QDir(dir).removeRecursively();
            QDir().rename(building, dir);
            QFile marker(dir + QStringLiteral("/complete"));
            marker.open(QIODevice::WriteOnly);
        }
        return configurationIn(dir);
    }();
    return configuration;
}

std::shared_ptr<ModelContainer> openLibrary()
{
    auto container = ClipStore::makeContainer(library());
    if (!container)
        fail("open", container.error());
    return *container;
}

// The fetch the card grid runs for the first page of a folder.
FetchDescriptor<ClipCard> gridPage(const QUuid& folder)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::folderID == folder && CardKey::deletedAt.isNull();
    descriptor.sortBy = ClipCard::folderSort();
    descriptor.limit = pageSize;
    descriptor.propertiesToFetch = ClipQueries::listProperties();
    return descriptor;
}

void checkPage(benchmark::State& state, Result<QList<std::shared_ptr<ClipCard>>> page)
{
    if (!page || page->size() != pageSize)
        state.SkipWithError("first page missing");
    benchmark::DoNotOptimize(page);
}

void BM_OpenAndFirstPage(benchmark::State& state)
{
    library();
    for (auto _ : state) {
        auto container = openLibrary();
        ModelContext context(container);
        checkPage(state, ClipQueries::cards(context, folderId(3), pageSize));
    }
}
BENCHMARK(BM_OpenAndFirstPage)->Unit(benchmark::kMillisecond);

void BM_FirstPageQueries(benchmark::State& state)
{
    ModelContext context(openLibrary());
    for (auto _ : state) {
        checkPage(state, ClipQueries::cards(context, folderId(3), pageSize));
    }
}
BENCHMARK(BM_FirstPageQueries)->Unit(benchmark::kMicrosecond);

void BM_FirstPageGridFetch(benchmark::State& state)
{
    ModelContext context(openLibrary());
    const auto descriptor = gridPage(folderId(3));
    for (auto _ : state) {
        checkPage(state, context.fetch(descriptor));
    }
}
BENCHMARK(BM_FirstPageGridFetch)->Unit(benchmark::kMicrosecond);

// The same page read with the SQLite C API: the statement the layer runs, its columns
// read into plain structs.
struct RawCard {
    sqlite3_int64 pk = 0;
    std::string id, title, previewText, typeRawValue, canonicalMime, canonicalUTI, blobID, sortKey;
    sqlite3_int64 createdAt = 0, lastUsedAt = 0;
    bool hasBlob = false, hasLastUse = false;
};

void BM_FirstPageRawSqlite(benchmark::State& state)
{
    const auto descriptor = gridPage(folderId(3));
    QString sql = QStringLiteral("SELECT pk");
    for (int index : ClipQueries::listProperties())
        sql += QStringLiteral(", ") + QLatin1String(RowFields<CardRow>::columns[index]);
    sql += QStringLiteral(" FROM ClipCard WHERE ") + descriptor.predicate->sql +
           QStringLiteral(" ORDER BY sortKey ASC, id ASC LIMIT 50 OFFSET 0");
    const QByteArray folderText = folderId(3).toString(QUuid::WithoutBraces).toUpper().toUtf8();

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(library().url).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    const QByteArray sqlText = sql.toUtf8();
    if (sqlite3_prepare_v3(db, sqlText.constData(), -1, SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    const auto text = [statement](int column) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return p ? std::string(p, std::size_t(sqlite3_column_bytes(statement, column)))
                 : std::string();
    };
    for (auto _ : state) {
        std::vector<RawCard> page;
        page.reserve(pageSize);
        sqlite3_bind_text(statement, 1, folderText.constData(), int(folderText.size()),
                          SQLITE_STATIC);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            RawCard card;
            card.pk = sqlite3_column_int64(statement, 0);
            card.id = text(1);
            card.title = text(2);
            card.previewText = text(3);
            card.typeRawValue = text(4);
            card.canonicalMime = text(5);
            card.canonicalUTI = text(6);
            card.hasBlob = sqlite3_column_type(statement, 7) != SQLITE_NULL;
            card.blobID = text(7);
            card.createdAt = sqlite3_column_int64(statement, 8);
            card.hasLastUse = sqlite3_column_type(statement, 9) != SQLITE_NULL;
            card.lastUsedAt = sqlite3_column_int64(statement, 9);
            card.sortKey = text(10);
            page.push_back(std::move(card));
        }
        sqlite3_reset(statement);
        if (page.size() != pageSize)
            state.SkipWithError("first page missing");
        benchmark::DoNotOptimize(page);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
}
BENCHMARK(BM_FirstPageRawSqlite)->Unit(benchmark::kMicrosecond);

void BM_CountFolder(benchmark::State& state)
{
    ModelContext context(openLibrary());
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::folderID == folderId(3) && CardKey::deletedAt.isNull();
    for (auto _ : state) {
        auto count = context.fetchCount(descriptor);
        if (!count || *count < 1900)
            state.SkipWithError("count wrong");
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_CountFolder)->Unit(benchmark::kMicrosecond);

// Folder `n` of the library as an object of `context`; null (and the benchmark skipped)
// when it is missing.
std::shared_ptr<Folder> libraryFolder(benchmark::State& state, ModelContext& context, int n)
{
    FetchDescriptor<Folder> byId;
    byId.predicate = FolderKey::id == folderId(n);
    auto folders = context.fetch(byId);
    if (!folders || folders->isEmpty()) {
        state.SkipWithError("folder missing");
        return nullptr;
    }
    return folders->first();
}

// Adds one card to folder `n` per iteration through `add`, and takes it out again outside
// the timed part.
template <typename Add> void addCards(benchmark::State& state, int n, Add add)
{
    ModelContext context(openLibrary());
    const auto folder = libraryFolder(state, context, n);
    if (!folder)
        return;
    const QString body(2'000, QLatin1Char('x'));
    for (auto _ : state) {
        auto card = ClipCard::make({}, body, ClipType::text, folder);
        if (!add(card, context))
            state.SkipWithError("save failed");
        state.PauseTiming();
        context.remove(card);
        if (!context.save())
            state.SkipWithError("delete failed");
        state.ResumeTiming();
    }
}

void BM_SaveOneCard(benchmark::State& state)
{
    addCards(state, 3, [](const std::shared_ptr<ClipCard>& card, ModelContext& context) {
        card->setSortKey(SortKeys::pad(1));
        context.insert(card);
        return context.save();
    });
}
BENCHMARK(BM_SaveOneCard)->Unit(benchmark::kMillisecond);

// Taking and giving up the "write" lease when no one else wants it.
void BM_WriteLeaseUncontended(benchmark::State& state)
{
    const ModelConfiguration& configuration = library();
    for (auto _ : state) {
        if (!StoreWrite::withLock(configuration, [] {}))
            state.SkipWithError("lease failed");
    }
}
BENCHMARK(BM_WriteLeaseUncontended)->Unit(benchmark::kMicrosecond);

// A new card through card creation: the lease, its place in front of the folder, one save.
void BM_CreateCard(benchmark::State& state)
{
    addCards(state, 4, [](const std::shared_ptr<ClipCard>& card, ModelContext& context) {
        return ClipCreation::save(card, context);
    });
}
BENCHMARK(BM_CreateCard)->Unit(benchmark::kMillisecond);

// Many new cards placed in front of their folder before one save (a large paste, a batch
// of captures): each placement must not read every card placed before it. Time per card
// stays flat from 2,000 to 8,000 cards when placement is linear.
void BM_PlaceDeferredCards(benchmark::State& state)
{
    ModelContext context(openLibrary());
    const auto folder = libraryFolder(state, context, 6);
    if (!folder)
        return;
    const auto noSave = [](ModelContext&) { return Status(); };
    const QString body(200, QLatin1Char('x'));
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            auto card = ClipCard::make({}, body, ClipType::text, folder);
            if (!ClipCreation::save(card, context, noSave)) {
                state.SkipWithError("placement failed");
                break;
            }
        }
        state.PauseTiming();
        context.rollback();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlaceDeferredCards)->Arg(2'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

// What deleting a folder of 2,000 cards looks up before the save (rolled back after).
void BM_DeleteFolderLookup(benchmark::State& state)
{
    const auto container = openLibrary();
    for (auto _ : state) {
        ModelContext context(container);
        ClipLocalStore store(context, ImageStore(libraryDir() + QStringLiteral("/blobs")));
        auto folder = store.folder(folderId(5));
        if (!folder || !*folder || !store.deleteFolder(*folder))
            state.SkipWithError("folder deletion failed");
        state.PauseTiming();
        context.rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteFolderLookup)->Unit(benchmark::kMillisecond);

} // namespace

// Recording a use of one card, as a click to copy it does: its last-used time set and
// saved. Argument: the size of the card's text in bytes. The card's small record is all the
// save writes, so a card of 20 MB costs what a short one does.
void BM_RecordUse(benchmark::State& state)
{
    QTemporaryDir dir;
    auto container = ClipStore::makeContainer(configurationIn(dir.path()));
    if (!container) {
        state.SkipWithError("open failed");
        return;
    }
    ModelContext context(*container);
    auto folder = Folder::make(QStringLiteral("Notes"), 0);
    context.insert(folder);
    auto card = ClipCard::make({}, QString(state.range(0), QLatin1Char('x')), ClipType::text,
                               folder);
    card->setFolderID(folder->id());
    context.insert(card);
    if (!context.save()) {
        state.SkipWithError("save failed");
        return;
    }
    qint64 used = 1'700'000'000'000;
    for (auto _ : state) {
        card->setLastUsedAt(QDateTime::fromMSecsSinceEpoch(++used, Qt::UTC));
        if (!context.save())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_RecordUse)->Arg(100)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

// The same on a table that keeps the text in the card's own record, as stores did before
// bodies had a table of their own, with SQLite alone (WAL, synchronous=FULL): SQLite writes
// the whole record again, body and all, on every update.
void BM_RecordUseBodyInRecord(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("inline.store")));
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string fill =
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
        "CREATE TABLE ClipCard (pk INTEGER PRIMARY KEY, content TEXT NOT NULL, lastUsedAt "
        "INTEGER);"
        "INSERT INTO ClipCard (content) VALUES (replace(hex(zeroblob(" +
        std::to_string(state.range(0) / 2) + ")), '0', 'x'));";
    if (sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE ClipCard SET lastUsedAt = ? WHERE pk = 1", -1, &update,
                       nullptr);
    qint64 used = 1'700'000'000'000;
    for (auto _ : state) {
        sqlite3_bind_int64(update, 1, ++used);
        if (sqlite3_step(update) != SQLITE_DONE)
            state.SkipWithError("update failed");
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_close(db);
}
BENCHMARK(BM_RecordUseBodyInRecord)->Arg(100)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

// The first start after the upgrade that gave bodies a table of their own, on the library
// above as the former layout kept it (each body in its card's record): the launch open moves
// the bodies over before the window can show a card. The former store is made once per run
// and copied afresh for each iteration.
void BM_UpgradeFormerLayout(benchmark::State& state)
{
    static const QString former = [] {
        static QTemporaryDir keep; // removed at the end of the run
        const QString path = keep.filePath(QStringLiteral("former.store"));
        {
            auto container = openLibrary();
            if (!container->connection()
                     .exec(QStringLiteral("VACUUM INTO '%1'").arg(path))
                     .ok())
                return QString();
        }
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // The card table of today aside, the former one filled from it, and the former
        // indexes built on it.
        const QString downgrade =
            QStringLiteral("ALTER TABLE ClipCard RENAME TO CurrentCard;") +
            QString::fromLatin1(pinora::testing::formerCardTable) + QStringLiteral(R"sql(
INSERT INTO ClipCard SELECT c.pk, c.id, c.title, b.content, c.previewText, c.typeRawValue,
  c.canonicalMime, c.canonicalUTI, b.representationsData, c.folderID, c.sortKey, c.blobID,
  c.byteSize, c.createdAt, c.updatedAt, c.deletedAt, c.lastUsedAt, c.needsSync, c.serverKnown,
  c.extensionUploadPending, c.pushAttempted, c.folder
  FROM CurrentCard c JOIN ClipCardBody b USING (pk);
DROP TABLE ClipCardBody;
DROP TABLE CurrentCard;
)sql") + QString::fromLatin1(pinora::testing::formerCardIndexes) + QStringLiteral("VACUUM;");
        const bool made = sqlite3_exec(db, downgrade.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!made)
            std::fprintf(stderr, "downgrade: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return made ? path : QString();
    }();
    if (former.isEmpty()) {
        state.SkipWithError("former store not made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const ModelConfiguration configuration = configurationIn(dir.path());
        QFile::copy(former, configuration.url);
        state.ResumeTiming();
        auto container = ClipStore::makeContainer(configuration);
        if (!container) {
            state.SkipWithError("upgrade failed");
            return;
        }
    }
    state.counters["cards"] = cardCount;
}
BENCHMARK(BM_UpgradeFormerLayout)->Iterations(3)->Unit(benchmark::kMillisecond);

// Whether an images folder of 100,000 files (a library's originals and thumbnails) holds an
// image, as the launch's claim of the folder asks it: the answer is there at the first file.
void BM_ImagesFolderHoldsFiles(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString blobs = dir.path() + QStringLiteral("/blobs");
    if (!QFileInfo::exists(blobs + QStringLiteral("/.filled"))) {
        const ImageStore filling(blobs);
        for (int card = 0; card < 50'000; ++card) {
            const QUuid id = QUuid::createUuid();
            filling.store("x", id, BlobKind::original);
            filling.store("x", id, BlobKind::thumbnail);
        }
        QFile(blobs + QStringLiteral("/.filled")).open(QIODevice::WriteOnly);
    }
    const ImageStore images(blobs);
    for (auto _ : state) {
        if (!images.holdsFiles())
            state.SkipWithError("the folder holds no image");
    }
}
BENCHMARK(BM_ImagesFolderHoldsFiles)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
