#include "StoreLaunch.h"

#include "AppGroup.h"
#include "AwaitTask.h"
#include "ClipStore.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "FormerLayoutStore.h"
#include "ImageOwnership.h"
#include "LogCapture.h"
#include "SmallDisk.h"
#include "SqliteConnection.h"
#include "StoreAside.h"
#include "StoreFiles.h"
#include "StoreUpgrade.h"
#include "HelperThread.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>

using namespace pinora;
using Reason = StoreLaunch::Reason;

namespace {

// Runs a reset (or what is left of one) to its end.
void finish(QCoro::Task<void> task)
{
    pinora::testing::await([](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await t;
        co_return true;
    }(std::move(task)));
}

const QDateTime resetTime = QDateTime(QDate(2026, 12, 16), QTime(11, 15, 0), Qt::UTC);

// A store over a fresh app-group container, with every outside effect counted.
class StoreLaunchTest : public ::testing::Test {
protected:
    StoreLaunchTest()
        : configuration(ClipStore::configuration(AppGroup::identifier)),
          images(container.path() + QStringLiteral("/blobs"))
    {
        operations.clearSyncProgress = [this] { steps << "clearSyncProgress"; };
        operations.announceReset = [this] { steps << "announce"; };
        operations.now = [] { return resetTime; };
        const auto standardMove = operations.moveStoreAside;
        operations.moveStoreAside = [this, standardMove](const ModelConfiguration& c,
                                                         const QString& stamp) {
            steps << "moveStore";
            return standardMove(c, stamp);
        };
        const auto standardImages = operations.moveImagesAside;
        operations.moveImagesAside = [this, standardImages](const ImageStore& i,
                                                            const QString& stamp) {
            steps << "moveImages";
            return standardImages(i, stamp);
        };
    }

    std::unique_ptr<StoreLaunch> make()
    {
        return std::make_unique<StoreLaunch>(
            configuration, images,
            [this](std::shared_ptr<ModelContainer> opened) {
                ++builds;
                lastContainer = opened;
                return std::make_unique<QObject>();
            },
            [this](const Error& error, const char* context) {
                reports << QString::fromLatin1(context);
                reportedErrors << error;
            },
            operations);
    }

    // A directory where the store file belongs: SQLite cannot open it, root or not.
    void breakStore() { ASSERT_TRUE(QDir().mkpath(configuration.url)); }
    void mendStore() { ASSERT_TRUE(QDir(configuration.url).removeRecursively()); }

    pinora::testing::FreshContainer container;
    ModelConfiguration configuration;
    ImageStore images;
    StoreLaunch::Operations operations = StoreLaunch::Operations::standard();
    QStringList steps;
    QStringList reports;
    QList<Error> reportedErrors;
    int builds = 0;
    std::shared_ptr<ModelContainer> lastContainer;
};

} // namespace

TEST_F(StoreLaunchTest, OpenAtLaunchBuildsTheServicesOnceAndLogsNothing)
{
    auto launch = make();
    pinora::testing::LogCapture log;
    launch->open(Reason::launch);
    EXPECT_TRUE(launch->isOpen());
    EXPECT_EQ(builds, 1);
    for (Reason again : {Reason::automatic, Reason::user, Reason::launch})
        launch->open(again);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(log.lines("store").isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

// What a failed open does, by reason: the log line, the report, the offer, the count.
TEST_F(StoreLaunchTest, FailedOpenReasonTable)
{
    struct Case {
        Reason reason;
        const char* word;
        QStringList reports;
        bool offersReset;
        qint64 attempts;
    };
    const Case cases[] = {
        {Reason::launch, "launch", {"clip_store.open"}, false, 0},
        {Reason::automatic, "automatic", {}, false, 0},
        {Reason::user, "user", {}, true, 1},
    };
    breakStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        reports.clear();
        auto launch = make();
        pinora::testing::LogCapture log;
        launch->open(c.reason);
        const QStringList lines = log.lines("store");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(
            QStringLiteral("store open failed (%1) [").arg(QLatin1String(c.word))))
            << lines.first().toStdString();
        EXPECT_TRUE(lines.first().endsWith(']'));
        EXPECT_EQ(reports, c.reports);
        EXPECT_EQ(launch->offersReset(), c.offersReset);
        EXPECT_EQ(launch->failedUserAttempts(), c.attempts);
        EXPECT_FALSE(launch->isOpen());
        EXPECT_EQ(builds, 0);
    }
}

TEST_F(StoreLaunchTest, UserRetriesCountAndARetryThatWorksKeepsTheCount)
{
    breakStore();
    auto launch = make();
    launch->open(Reason::launch);
    launch->open(Reason::user);
    launch->open(Reason::user);
    EXPECT_TRUE(launch->offersReset());
    EXPECT_EQ(launch->failedUserAttempts(), 2);

    mendStore();
    pinora::testing::LogCapture log;
    launch->open(Reason::user);
    EXPECT_EQ(log.lines("store"), QStringList{"store opened on retry (user)"});
    EXPECT_TRUE(launch->isOpen());
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(launch->offersReset());
    EXPECT_EQ(launch->failedUserAttempts(), 2);
}

// A retry's open can wait seconds for another process: it runs on the thread pool, and the
// services are built on the GUI thread once the store is open.
TEST_F(StoreLaunchTest, RetriesOpenTheStoreOffTheGuiThread)
{
    QList<QThread*> openedOn;
    const auto standardOpen = operations.openStore;
    operations.openStore = [&openedOn, standardOpen](const ModelConfiguration& c) {
        openedOn.append(QThread::currentThread());
        return standardOpen(c);
    };
    breakStore();
    auto launch = make();
    launch->open(Reason::launch);
    QThread* gui = QThread::currentThread();
    ASSERT_EQ(openedOn, QList<QThread*>{gui}) << "the launch itself opens where it runs";

    finish(launch->openInBackground(Reason::user));
    EXPECT_FALSE(launch->isOpening());
    EXPECT_EQ(launch->failedUserAttempts(), 1);
    EXPECT_TRUE(launch->offersReset());
    finish(launch->openInBackground(Reason::automatic));
    EXPECT_EQ(launch->failedUserAttempts(), 1) << "an activation counts nothing";

    mendStore();
    QThread* servicesBuiltOn = nullptr;
    QObject::connect(launch.get(), &StoreLaunch::servicesChanged,
                     [&] { servicesBuiltOn = QThread::currentThread(); });
    launch->tryAgain();
    EXPECT_TRUE(launch->isOpening()) << "the open has not run here";
    ASSERT_TRUE(QTest::qWaitFor([&] { return launch->isOpen(); }, 30'000));
    EXPECT_EQ(servicesBuiltOn, gui);
    ASSERT_EQ(openedOn.size(), 4);
    for (int i = 1; i < openedOn.size(); ++i)
        EXPECT_NE(openedOn[i], gui) << "retry " << i;
    EXPECT_EQ(builds, 1);
}

// Every card's body as the store keeps it, by the card's id.
QMap<QString, QString> bodiesIn(SqliteConnection& connection, const QString& sql)
{
    QMap<QString, QString> bodies;
    auto statement = connection.prepare(sql);
    EXPECT_TRUE(statement.ok());
    if (!statement)
        return bodies;
    SqliteQuery query(connection, *statement);
    while (true) {
        auto row = query.next();
        EXPECT_TRUE(row.ok());
        if (!row || !*row)
            break;
        bodies.insert(std::get<QString>(query.column(0)), std::get<QString>(query.column(1)));
    }
    return bodies;
}

// The first start after the update that gave card bodies a table of their own: moving a
// large library over takes seconds, so the launch hands it to the thread pool and the window
// says it is updating; every card keeps its body.
TEST_F(StoreLaunchTest, AStoreOfTheFormerLayoutIsMovedOverOffTheGuiThread)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(configuration.url).absolutePath()));
    QMap<QString, QString> before;
    {
        auto former = SqliteConnection::open(configuration.url,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(former.ok());
        ASSERT_TRUE((*former)->exec(pinora::testing::formerLayoutSchema()));
        // 300 cards, one of them over the size the window may never read.
        ASSERT_TRUE((*former)->exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO ClipCard (id, content, createdAt, updatedAt) "
            "SELECT printf('card-%d', i), printf('body %d', i) || CASE WHEN i = 7 THEN "
            "replace(hex(zeroblob(1048576)), '0', 'x') ELSE '' END, i, i FROM n")));
        before = bodiesIn(**former, QStringLiteral("SELECT id, content FROM ClipCard"));
    }
    ASSERT_EQ(before.size(), 300);

    std::atomic<bool> openedOnGui = false;
    QSemaphore mayOpen;
    QThread* gui = QThread::currentThread();
    const auto standardOpen = operations.openStore;
    operations.openStore = [&, standardOpen](const ModelConfiguration& c) {
        openedOnGui = QThread::currentThread() == gui;
        // Held until the launch has returned; never where that would wait on itself.
        if (!openedOnGui)
            mayOpen.acquire();
        return standardOpen(c);
    };
    auto launch = make();
    QList<bool> updating;
    QObject::connect(launch.get(), &StoreLaunch::isUpdatingChanged,
                     [&] { updating << launch->isUpdating(); });
    launch->open(Reason::launch);
    EXPECT_FALSE(openedOnGui);
    EXPECT_FALSE(launch->isOpen());
    EXPECT_TRUE(launch->isUpdating());
    mayOpen.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launch->isOpen(); }, 60'000));
    EXPECT_FALSE(launch->isUpdating());
    EXPECT_EQ(updating, (QList<bool>{true, false}));
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(reports.isEmpty());

    const QMap<QString, QString> after = bodiesIn(
        lastContainer->connection(),
        QStringLiteral("SELECT c.id, b.content FROM ClipCard c JOIN ClipCardBody b USING (pk)"));
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before);
}

// A disk without room for moving the store over: the move does not start, or stops where
// SQLite finds the disk full; either way the screen learns that space is short and how
// much the move needs, no reset is offered, and the store stays as it was until a retry
// finds room.
TEST_F(StoreLaunchTest, ADiskTooFullForTheUpgradeSaysSoAndOffersNoReset)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(configuration.url).absolutePath()));
    {
        auto former = SqliteConnection::open(configuration.url,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(former.ok());
        ASSERT_TRUE((*former)->exec(pinora::testing::formerLayoutSchema()));
        ASSERT_TRUE((*former)->exec(QStringLiteral(
            "INSERT INTO ClipCard (id, content, createdAt, updatedAt) "
            "VALUES ('big', replace(hex(zeroblob(200000)), '0', 'x'), 1, 1)")));
    }
    const qint64 storeSize = QFileInfo(configuration.url).size() +
                             QFileInfo(configuration.url + QStringLiteral("-wal")).size();
    std::optional<qint64> free = storeSize;
    QStringList askedIn;
    operations.freeSpace = [&](const QString& folder) {
        askedIn << folder;
        return free;
    };
    bool diskFills = false;
    const auto standardOpen = operations.openStore;
    operations.openStore =
        [&, standardOpen](const ModelConfiguration& c) -> Result<std::shared_ptr<ModelContainer>> {
        if (diskFills)
            return Error{QStringLiteral("sqlite"), SQLITE_FULL, QStringLiteral("database or disk is full")};
        return standardOpen(c);
    };
    auto launch = make();
    const auto settle = [&] {
        return QTest::qWaitFor([&] { return !launch->isUpdating() && !launch->isOpening(); },
                               30'000);
    };

    launch->open(Reason::launch);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(launch->isOpen());
    EXPECT_TRUE(launch->isShortOfSpace());
    EXPECT_GE(launch->spaceNeeded(), 2 * storeSize);
    EXPECT_EQ(askedIn, QStringList{QFileInfo(configuration.url).absolutePath()});
    EXPECT_EQ(reports, QStringList{QStringLiteral("clip_store.open")});
    EXPECT_TRUE(StoreUpgrade::awaits(ClipStore::schema(), configuration)) << "nothing was moved";

    struct Step {
        const char* what;
        std::optional<qint64> free;
        bool diskFills;
        bool shortOfSpace;
    };
    const Step retries[] = {
        {"still too little room", storeSize, false, true},
        {"room enough by the count, but the disk fills on the way", qint64(1) << 50, true, true},
        {"a disk that does not say, and fills", std::nullopt, true, true},
    };
    for (const Step& step : retries) {
        SCOPED_TRACE(step.what);
        free = step.free;
        diskFills = step.diskFills;
        const qint64 attempts = launch->failedUserAttempts();
        launch->tryAgain();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(launch->isOpen());
        EXPECT_EQ(launch->isShortOfSpace(), step.shortOfSpace);
        EXPECT_GE(launch->spaceNeeded(), 2 * storeSize);
        EXPECT_EQ(launch->failedUserAttempts(), attempts + 1) << "the retry failed and counts";
        EXPECT_FALSE(launch->offersReset()) << "starting over makes no room";
    }

    free = qint64(1) << 50;
    diskFills = false;
    launch->tryAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launch->isOpen(); }, 30'000));
    EXPECT_FALSE(launch->isShortOfSpace());
    EXPECT_FALSE(StoreUpgrade::awaits(ClipStore::schema(), configuration));
}

namespace {

qint64 firstValue(const ModelContainer& container, const char* sql)
{
    auto statement = container.connection().prepare(QString::fromLatin1(sql));
    if (!statement)
        return -1;
    SqliteQuery query(container.connection(), *statement);
    auto row = query.next();
    return row && *row ? query.columnInt(0) : -1;
}

// A library of 40 cards of 200 KB in the former layout, written off the GUI thread.
bool writeFormerLibrary(const ModelConfiguration& configuration)
{
    return pinora::testing::onHelperThread([&] {
        auto former = SqliteConnection::open(configuration.url,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        return former.ok() && (*former)->exec(pinora::testing::formerLayoutSchema()).ok() &&
               (*former)->exec(pinora::testing::formerLayoutCards(40, 200'000)).ok();
    });
}

qint64 storeBytes(const ModelConfiguration& configuration)
{
    return QFileInfo(configuration.url).size() +
           QFileInfo(configuration.url + QStringLiteral("-wal")).size();
}

} // namespace

// On a file system of its own that also takes SQLite's temporary files, as on a desktop of
// one partition: a disk with room for well over twice the store is still too small for the
// move, and the launch says so before it starts, asking for what the move really takes;
// with that much free the move and the compaction after it both succeed.
TEST_F(StoreLaunchTest, OnASmallDiskTheUpgradeAsksForTheRoomItReallyTakes)
{
    pinora::testing::SmallDisk disk(256'000'000);
    if (!disk.ok())
        GTEST_SKIP() << disk.skipReason->toStdString();
    disk.useForSqliteTemporaryFiles(true);
    configuration.url = disk.dir() + QStringLiteral("/Pinora.store");
    ASSERT_TRUE(writeFormerLibrary(configuration));
    const qint64 store = storeBytes(configuration);
    ASSERT_TRUE(disk.fillLeaving(store * 5 / 2));
    const qint64 free = disk.free();
    auto launch = make();
    const auto settle = [&] {
        return QTest::qWaitFor([&] { return !launch->isUpdating() && !launch->isOpening(); },
                               60'000);
    };
    launch->open(Reason::launch);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(launch->isOpen());
    EXPECT_TRUE(launch->isShortOfSpace());
    EXPECT_GT(launch->spaceNeeded(), free) << "store " << store << " bytes, " << free << " free";
    EXPECT_TRUE(StoreUpgrade::awaits(ClipStore::schema(), configuration));
    EXPECT_EQ(storeBytes(configuration), store) << "the move was not started";

    disk.emptyFillers();
    ASSERT_TRUE(disk.fillLeaving(launch->spaceNeeded()));
    launch->tryAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launch->isOpen(); }, 60'000));
    EXPECT_FALSE(StoreUpgrade::awaits(ClipStore::schema(), configuration));
    EXPECT_FALSE(StoreUpgrade::owesCompaction(configuration));
    ASSERT_TRUE(lastContainer);
    EXPECT_EQ(firstValue(*lastContainer, "PRAGMA freelist_count"), 0) << "compacted";
    EXPECT_LT(storeBytes(configuration), store + store / 4);
}

// SQLite's temporary files on another disk, as some desktops have them: a writer
// that opens the store moves it over where the disk has room for the move, but not for the
// compaction after it. The store opens whole and owes the compaction; a start that still finds no room opens it as it is, and the first start
// with room enough compacts it.
TEST_F(StoreLaunchTest, ACompactionTheDiskHadNoRoomForIsDoneAtALaterStart)
{
    pinora::testing::SmallDisk disk(256'000'000);
    if (!disk.ok())
        GTEST_SKIP() << disk.skipReason->toStdString();
    configuration.url = disk.dir() + QStringLiteral("/Pinora.store");
    ASSERT_TRUE(writeFormerLibrary(configuration));
    const qint64 store = storeBytes(configuration);
    ASSERT_TRUE(disk.fillLeaving(store * 5 / 2));
    // As a writer off the GUI thread opens the store.
    EXPECT_EQ(pinora::testing::onHelperThread([&] {
                  auto moved = ClipStore::makeContainer(configuration);
                  return moved ? firstValue(**moved, "SELECT count(*) FROM ClipCardBody") : -1;
              }),
              40);
    EXPECT_FALSE(StoreUpgrade::awaits(ClipStore::schema(), configuration));
    EXPECT_TRUE(StoreUpgrade::owesCompaction(configuration));
    const qint64 uncompacted = storeBytes(configuration);

    {
        auto launch = make();
        launch->open(Reason::launch);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launch->isOpen(); }, 60'000));
        EXPECT_FALSE(launch->isShortOfSpace()) << "a store owing its compaction opens";
        EXPECT_TRUE(StoreUpgrade::owesCompaction(configuration));
        EXPECT_EQ(storeBytes(configuration), uncompacted);
        lastContainer.reset();
    }

    disk.emptyFillers();
    auto launch = make();
    launch->open(Reason::launch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launch->isOpen(); }, 60'000));
    EXPECT_FALSE(StoreUpgrade::owesCompaction(configuration));
    ASSERT_TRUE(lastContainer);
    EXPECT_EQ(firstValue(*lastContainer, "PRAGMA freelist_count"), 0) << "compacted";
    EXPECT_LT(storeBytes(configuration), store + store / 4);
    EXPECT_EQ(firstValue(*lastContainer, "SELECT count(*) FROM ClipCardBody"), 40);
}

// The space problem gives way to whatever went wrong next: then the reset is on offer.
TEST_F(StoreLaunchTest, AFailureOtherThanSpaceAfterASpaceProblemOffersTheReset)
{
    bool full = true;
    operations.openStore =
        [&](const ModelConfiguration&) -> Result<std::shared_ptr<ModelContainer>> {
        if (full)
            return Error{QStringLiteral("sqlite"), SQLITE_FULL, QStringLiteral("disk is full")};
        return Error{QStringLiteral("sqlite"), SQLITE_CORRUPT, QStringLiteral("malformed")};
    };
    auto launch = make();
    launch->open(Reason::user);
    EXPECT_TRUE(launch->isShortOfSpace());
    EXPECT_EQ(launch->spaceNeeded(), 0) << "an open that moves nothing knows no amount";
    EXPECT_FALSE(launch->offersReset());
    full = false;
    launch->open(Reason::user);
    EXPECT_FALSE(launch->isShortOfSpace());
    EXPECT_TRUE(launch->offersReset());
    EXPECT_EQ(launch->failedUserAttempts(), 2);
}

// An upgrade that fails leaves the store unavailable, reported as the launch's failure.
TEST_F(StoreLaunchTest, AFailedUpgradeShowsTheStoreUnavailable)
{
    operations.awaitsUpgrade = [](const ModelConfiguration&) { return true; };
    // Held until the window has been seen updating: a failure that came back before the
    // launch returned would be taken up at once, with nothing to see in between.
    QSemaphore mayFail;
    QThread* gui = QThread::currentThread();
    operations.openStore =
        [&](const ModelConfiguration&) -> Result<std::shared_ptr<ModelContainer>> {
        if (QThread::currentThread() != gui)
            mayFail.acquire();
        return Error{QStringLiteral("test"), 1, QStringLiteral("disk full")};
    };
    auto launch = make();
    launch->open(Reason::launch);
    EXPECT_TRUE(launch->isUpdating());
    mayFail.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launch->isUpdating(); }, 30'000));
    EXPECT_FALSE(launch->isOpen());
    EXPECT_EQ(reports, QStringList{QStringLiteral("clip_store.open")});
    EXPECT_FALSE(launch->offersReset()) << "no attempt of the user's yet";
}

TEST_F(StoreLaunchTest, ObservedMembersNotifyOnlyRealChanges)
{
    breakStore();
    auto launch = make();
    int offers = 0;
    int attempts = 0;
    QObject::connect(launch.get(), &StoreLaunch::offersResetChanged, [&] { ++offers; });
    QObject::connect(launch.get(), &StoreLaunch::failedUserAttemptsChanged, [&] { ++attempts; });
    launch->open(Reason::user);
    launch->open(Reason::user);
    launch->open(Reason::automatic);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(attempts, 2);
}

TEST_F(StoreLaunchTest, ResetMovesTheOldStoreAsideTellsOthersAndOpensAnEmptyStore)
{
    breakStore();
    QFile marker(configuration.url + QStringLiteral("/kept"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    ASSERT_TRUE(images.store("image bytes", QUuid::createUuid(), BlobKind::original));
    auto launch = make();
    launch->open(Reason::launch);

    pinora::testing::LogCapture log;
    finish(launch->reset());

    EXPECT_EQ(steps, QStringList({"clearSyncProgress", "moveStore", "announce", "moveImages"}));
    const QString aside = configuration.url + QStringLiteral(".reset-20261216-111500");
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/kept"))) << "the old store was lost";
    EXPECT_EQ(
        ImageStore(images.dir() + QStringLiteral(".reset-20261216-111500")).storedFiles().size(), 1)
        << "the old images were lost";
    EXPECT_TRUE(images.storedFiles().isEmpty());
    EXPECT_TRUE(launch->isOpen());
    EXPECT_FALSE(launch->isResetting());
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(reports.size() == 1 && reports.first() == "clip_store.open");
    const QStringList lines = log.lines("store");
    EXPECT_TRUE(lines.contains(QStringLiteral("store reset: moved the old store to ") + aside));
    EXPECT_TRUE(lines.contains(QStringLiteral("store reset: opened an empty store")));
}

TEST_F(StoreLaunchTest, ASecondResetInTheSameSecondNeverOverwritesTheFirst)
{
    breakStore();
    const QString first = configuration.url + QStringLiteral(".reset-20261216-111500");
    ASSERT_TRUE(QDir().mkpath(first));
    auto launch = make();
    finish(launch->reset());
    EXPECT_TRUE(QFileInfo(first).isDir());
    EXPECT_TRUE(QFileInfo(first + QStringLiteral("-2")).isDir());
    EXPECT_TRUE(launch->isOpen());
}

TEST_F(StoreLaunchTest, ResetMovesAHealthyStoreThatStillOpensAside)
{
    {
        auto opened = ClipStore::makeContainer(configuration);
        ASSERT_TRUE(opened);
    }
    ASSERT_TRUE(QFileInfo::exists(configuration.url));
    auto launch = make();
    finish(launch->reset());
    ModelConfiguration old = configuration;
    old.url = configuration.url + QStringLiteral(".reset-20261216-111500");
    ASSERT_TRUE(QFileInfo(old.url).isFile());
    EXPECT_TRUE(ClipStore::makeContainer(old)) << "the store moved aside no longer opens";
}

// The companions move with the store, so a WAL that still holds commits stays with it.
TEST(StoreAside, CompanionsMoveUnderTheSameName)
{
    const QString dir = pinora::testing::makeTempDir();
    ModelConfiguration configuration;
    configuration.url = dir + QStringLiteral("/default.store");
    for (const char* suffix : {"", "-wal", "-shm"})
        pinora::testing::writeFile(configuration.url + QLatin1String(suffix), suffix);
    // Moved under the blocking write lease, as the reset does in the background.
    const auto moveAside = [configuration] {
        return pinora::testing::onHelperThread(
            [configuration] { return StoreAside::moveStoreFiles(configuration, QStringLiteral("reset-x")); });
    };
    auto moved = moveAside();
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, configuration.url + QStringLiteral(".reset-x"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_FALSE(QFileInfo::exists(configuration.url + QLatin1String(suffix)));
        EXPECT_EQ(pinora::testing::fileBytes(*moved + QLatin1String(suffix)), QByteArray(suffix));
    }

    // Taken names are passed over, never overwritten.
    pinora::testing::writeFile(configuration.url, "store");
    auto again = moveAside();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, configuration.url + QStringLiteral(".reset-x-2"));
    EXPECT_EQ(pinora::testing::fileBytes(*moved), QByteArray(""));
}

TEST_F(StoreLaunchTest, ResetFailurePaths)
{
    struct Case {
        const char* name;
        bool storeMoveFails;
        bool imagesMoveFails;
        bool newOpenFails;
        const char* errorLine;
        QStringList steps;
        bool opens;
    };
    const Case cases[] = {
        {"files not moved aside",
         true,
         false,
         false,
         "store reset failed: files not moved aside",
         {"clearSyncProgress", "moveStore"},
         false},
        {"new store not opened",
         false,
         false,
         true,
         "store reset failed: new store not opened",
         {"clearSyncProgress", "moveStore", "announce", "moveImages"},
         false},
        {"images left",
         false,
         true,
         false,
         nullptr,
         {"clearSyncProgress", "moveStore", "announce", "moveImages"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        reports.clear();
        builds = 0;
        StoreLaunch::Operations saved = operations;
        if (c.storeMoveFails)
            operations.moveStoreAside = [this](const ModelConfiguration&, const QString&) {
                steps << "moveStore";
                return Result<QString>(posixError(EBUSY));
            };
        if (c.imagesMoveFails)
            operations.moveImagesAside = [this](const ImageStore&, const QString&) {
                steps << "moveImages";
                return Result<QString>(posixError(EACCES));
            };
        operations.openStore = [c](const ModelConfiguration& configuration) {
            if (c.newOpenFails)
                return Result<std::shared_ptr<ModelContainer>>(posixError(ENOSPC));
            return ClipStore::makeContainer(configuration);
        };
        auto launch = make();
        operations = saved;
        const QUuid image = QUuid::createUuid();
        ASSERT_TRUE(QDir().mkpath(images.dir()));
        ASSERT_TRUE(images.store("image bytes", image, BlobKind::original));

        pinora::testing::LogCapture log;
        finish(launch->reset());
        EXPECT_EQ(steps, c.steps);
        // Moved aside or where it was, never removed, and never handed to the new store.
        EXPECT_TRUE(images.exists(image, BlobKind::original) ||
                    ImageStore(images.dir() + QStringLiteral(".reset-20261216-111500"))
                        .exists(image, BlobKind::original));
        if (images.exists(image, BlobKind::original)) {
            EXPECT_FALSE(ImageOwnership::marker(images));
        }
        EXPECT_EQ(launch->isOpen(), c.opens);
        EXPECT_FALSE(launch->isResetting());
        const QStringList lines = log.lines("store");
        if (c.errorLine) {
            EXPECT_EQ(reports, QStringList{"clip_store.reset"});
            EXPECT_EQ(launch->failedUserAttempts(), 1);
            EXPECT_FALSE(launch->offersReset()) << "a failed reset does not change the offer";
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
                return line.startsWith(QLatin1String(c.errorLine));
            })) << lines.join('\n').toStdString();
        } else {
            EXPECT_TRUE(reports.isEmpty());
            EXPECT_TRUE(lines.contains("store reset left image files; they are kept"));
            EXPECT_EQ(builds, 1);
        }
        // Whatever happened, a store file of this run is aside or untouched, never removed.
        QDir(container.path()).removeRecursively();
        QDir().mkpath(container.path());
    }
}

TEST_F(StoreLaunchTest, ResetDoesNothingWhileTheStoreIsOpen)
{
    auto launch = make();
    launch->open(Reason::launch);
    finish(launch->reset());
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(builds, 1);
}

TEST_F(StoreLaunchTest, OpenAndResetDuringAResetDoNothing)
{
    breakStore();
    // The move aside waits for the test, so the reset is surely still running below; a
    // worker that finished first would let the whole reset complete before the checks.
    auto gate = std::make_shared<QSemaphore>();
    operations.moveStoreAside = [gate, move = operations.moveStoreAside](
                                    const ModelConfiguration& configuration, const QString& stamp) {
        gate->acquire();
        return move(configuration, stamp);
    };
    auto launch = make();
    auto running = launch->reset();
    ASSERT_TRUE(launch->isResetting());
    pinora::testing::LogCapture log;
    launch->open(Reason::automatic);
    launch->open(Reason::user);
    finish(launch->reset());
    EXPECT_TRUE(log.lines("store").isEmpty());
    EXPECT_EQ(launch->failedUserAttempts(), 0);
    gate->release();
    finish(std::move(running));
    EXPECT_TRUE(launch->isOpen());
    EXPECT_EQ(builds, 1);
}

// The standard reset step forgets the sync engine's progress in the standard suite.
TEST(StoreLaunchOperations, ClearSyncProgressRemovesCursorAndLastSuccess)
{
    DefaultsSuite& standard = DefaultsSuites::standard();
    standard.setString(QStringLiteral("sync.cursor"), QStringLiteral("c-42"));
    standard.setDate(QStringLiteral("sync.lastSuccessfulAt"), QDateTime::currentDateTimeUtc());
    standard.setBool(QStringLiteral("sync.autoEnabled"), true);
    StoreLaunch::Operations::standard().clearSyncProgress();
    EXPECT_FALSE(standard.value(QStringLiteral("sync.cursor")).isValid());
    EXPECT_FALSE(standard.value(QStringLiteral("sync.lastSuccessfulAt")).isValid());
    EXPECT_TRUE(standard.value(QStringLiteral("sync.autoEnabled")).isValid());
}

// A missing or empty store file is a new library only when nothing of an old one lies beside
// it; beside the images of cards, or beside an images folder a store marked as its own (all a
// library of text cards leaves), it is a lost store, and opening it would start over them.
// A store that opens claims the images folder when it holds no image.
TEST_F(StoreLaunchTest, AMissingOrEmptyStoreFileBesideImagesIsALibraryThatCannotBeOpened)
{
    const struct {
        const char* name;
        bool emptyFile;
        bool images;
        bool marked;
        // The failure's code in the clip_store domain; 0 when the store opens.
        int refusedWith;
    } cases[] = {
        {"an empty file beside images", true, true, false, 1},
        {"an empty file beside a marked folder", true, false, true, 1},
        {"an empty file alone", true, false, false, 0},
        {"no file beside images", false, true, false, 2},
        {"no file beside a marked folder", false, false, true, 2},
        {"no file and no images: a first start", false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lastContainer.reset();
        builds = 0;
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(configuration.url + suffix);
        ASSERT_TRUE(images.deleteAll());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(configuration.url).absolutePath()));
        if (c.emptyFile) {
            QFile empty(configuration.url);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        }
        const QUuid card = QUuid::createUuid();
        if (c.images) {
            ASSERT_TRUE(images.store("image bytes", card, BlobKind::original));
        }
        if (c.marked) {
            ASSERT_TRUE(QDir().mkpath(images.dir()));
            QFile mark(QDir(images.dir()).filePath(ImageOwnership::markerName));
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
            mark.write(QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
        }

        auto launch = make();
        pinora::testing::LogCapture log;
        launch->open(Reason::launch);
        EXPECT_EQ(launch->isOpen(), c.refusedWith == 0);
        EXPECT_EQ(launch->isLibraryMissing(), c.refusedWith == 2);
        if (c.refusedWith == 0) {
            ASSERT_TRUE(lastContainer);
            const QString identifier = *lastContainer->storeIdentifier().value();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return ImageOwnership::marker(images) == identifier; }, 30'000))
                << "the store did not claim the folder without images";
            continue;
        }
        const QStringList lines = log.lines("store");
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.first().startsWith(
            QStringLiteral("store open failed (launch) [clip_store:%1: ").arg(c.refusedWith)))
            << lines.first().toStdString();
        if (c.emptyFile)
            EXPECT_EQ(QFileInfo(configuration.url).size(), 0) << "the lost store was written over";
        else
            EXPECT_FALSE(QFileInfo::exists(configuration.url)) << "a new store was made";
        if (c.images) {
            EXPECT_TRUE(images.exists(card, BlobKind::original));
        }
        EXPECT_EQ(ImageOwnership::marker(images).has_value(), c.marked);

        // A retry changes nothing; the reset keeps the images aside and starts afresh, with
        // the new, empty images folder its own.
        finish(launch->openInBackground(Reason::user));
        EXPECT_FALSE(launch->isOpen());
        ASSERT_TRUE(launch->offersReset());
        finish(launch->reset());
        EXPECT_TRUE(launch->isOpen());
        EXPECT_FALSE(launch->isLibraryMissing());
        const ImageStore aside(images.dir() + QStringLiteral(".reset-20261216-111500"));
        EXPECT_EQ(aside.exists(card, BlobKind::original), c.images);
        ASSERT_TRUE(lastContainer);
        EXPECT_EQ(ImageOwnership::marker(images), *lastContainer->storeIdentifier().value());
        lastContainer.reset();
        launch.reset();
        QDir(aside.dir()).removeRecursively();
        QFile::remove(configuration.url + QStringLiteral(".reset-20261216-111500"));
    }
}

// Every thread of the shared pool kept busy until `free`: work handed to the pool meanwhile
// waits, and what the GUI thread does shows alone.
class HeldPool {
public:
    HeldPool() : m_threads(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] { m_release.acquire(); });
    }
    ~HeldPool() { free(); }
    // Lets the pool go and waits for what was handed to it, then for the GUI thread's part.
    void free()
    {
        if (m_freed)
            return;
        m_freed = true;
        m_release.release(m_threads);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

private:
    const int m_threads;
    QSemaphore m_release;
    bool m_freed = false;
};

// The launch opens the store where it runs, but whether the images folder holds an image is
// found on the thread pool, with the same outcome as ever: a folder without images becomes the
// store's, and one with images no marker ties to the store stays as it was.
TEST_F(StoreLaunchTest, TheLaunchLooksIntoTheImagesFolderOffTheGuiThread)
{
    const QString otherStore = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const struct {
        const char* name;
        bool image;
        std::optional<QString> marker;
        bool claimed;
    } cases[] = {
        {"a folder without images", false, std::nullopt, true},
        {"the images of a lost library, unmarked", true, std::nullopt, false},
        {"the images of another store", true, otherStore, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lastContainer.reset();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(configuration.url + suffix);
        ASSERT_TRUE(images.deleteAll());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(configuration.url).absolutePath()));
        // A store that exists already: the launch asks the folder only to claim it.
        ASSERT_TRUE(ClipStore::makeContainer(configuration).ok());
        const QUuid card = QUuid::createUuid();
        if (c.image) {
            ASSERT_TRUE(images.store("image bytes", card, BlobKind::original));
        }
        if (c.marker) {
            ASSERT_TRUE(QDir().mkpath(images.dir()));
            QFile file(QDir(images.dir()).filePath(ImageOwnership::markerName));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.marker->toUtf8());
        }

        auto launch = make();
        HeldPool pool;
        launch->open(Reason::launch);
        EXPECT_TRUE(launch->isOpen()) << "the services wait for the folder";
        EXPECT_EQ(ImageOwnership::marker(images), c.marker) << "the folder was looked into here";

        pool.free();
        ASSERT_TRUE(lastContainer);
        const QString identifier = *lastContainer->storeIdentifier().value();
        if (c.claimed)
            EXPECT_EQ(ImageOwnership::marker(images), identifier);
        else
            EXPECT_EQ(ImageOwnership::marker(images), c.marker);
        if (c.image) {
            EXPECT_TRUE(images.exists(card, BlobKind::original));
        }
        launch.reset();
        lastContainer.reset();
    }
}

// Two failures with one code tell themselves apart in the log: the line carries what the
// error says, the path included.
TEST_F(StoreLaunchTest, TheOpenFailureLineSaysWhatWentWrongAndWhere)
{
    breakStore();
    auto launch = make();
    pinora::testing::LogCapture log;
    launch->open(Reason::launch);
    ASSERT_EQ(reportedErrors.size(), 1);
    const QStringList lines = log.lines("store");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(reportedErrors.first().message.isEmpty());
    EXPECT_TRUE(lines.first().contains(reportedErrors.first().message.simplified()))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(configuration.url)) << lines.first().toStdString();
}
