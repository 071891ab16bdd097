/*
 * Pulls pages from the fake backend into a local store and checks what lands, what is removed,
 * where the cursor stands and which success time is recorded. Most tests use a store in memory;
 * the others use one on disk, where pages are written off the GUI thread, and watch threads,
 * connections and leases as well. Records get to the server through the transport or by seeding,
 * or a ready made page is injected as the answer; then pull runs and the store, the progress
 * settings and the recorded requests are read. The stored cursor and last success decide whether a
 * pull goes on or lists everything from 0.
 */
#include "SyncPuller.h"
#include "AppGroup.h"
#include "AwaitTask.h"
#include "BackendFixture.h"
#include "ClipCard.h"
#include "ContentLimits.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "Pasteboard.h"
#include "SaveNotifications.h"
#include "SortKeys.h"
#include "SqliteConnection.h"
#include "StarterFolders.h"
#include "StoreLease.h"
#include "SyncErrorCode.h"
#include "SyncLogCapture.h"
#include "SyncProgress.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"
#include "support/MemoryStore.h"

#include <QDir>
#include <QJsonArray>
#include <QThread>

#include <atomic>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Used as the puller's clock and as the time on server records, so ages and the order of versions
// are exact to the second.
const QDateTime now =
    QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

// The backend's transport, except that one sync page request (counted from 1) fails.
class FailingPage final : public SyncTransport {
public:
    FailingPage(APIClient client) : m_real(std::move(client)) {}
    // Pages are counted from 1, so the default of 0 never matches and nothing fails.
    int failAt = 0;
    // Runs on across pulls until a test sets it back, so a failing page number is used up once it
    // has passed. It is mutable because syncPage is const.
    mutable int pages = 0;
    // Called as each page is asked for, with its number.
    std::function<void(int page)> onPage;

    QCoro::Task<BackendResult<SyncResponseDTO>> syncPage(qint64 since, qint64 limit,
                                                         CancellationToken cancel) const override
    {
        // The failing page is answered here: the backend never sees the request and onPage is not
        // called for it.
        if (++pages == failAt)
            return fail();
        if (onPage)
            onPage(pages);
        return m_real.syncPage(since, limit, cancel);
    }
    // syncPage is no coroutine itself but hands on the task of the real transport, so the error
    // needs a small coroutine of its own to become a task.
    static QCoro::Task<BackendResult<SyncResponseDTO>> fail()
    {
        co_return BackendError(APIError{QStringLiteral("http_500"), 500, std::nullopt});
    }
    // This call and those below it go straight to the real transport. Tests can therefore use the
    // same object to put records on the server without touching the page count.
    QCoro::Task<BackendResult<QByteArray>> downloadBlob(QString u,
                                                        CancellationToken c) const override
    {
        return m_real.downloadBlob(u, c);
    }
    QCoro::Task<BackendResult<QString>> blobURL(QString b, CancellationToken c) const override
    {
        return m_real.blobURL(b, c);
    }
    QCoro::Task<BackendResult<void>> deleteAccount(CancellationToken c) const override
    {
        return m_real.deleteAccount(c);
    }
    QCoro::Task<BackendResult<FolderDTO>> upsertFolder(QUuid i, FolderUpsertDTO b,
                                                       CancellationToken c) const override
    {
        return m_real.upsertFolder(i, b, c);
    }
    QCoro::Task<BackendResult<void>> deleteFolder(QUuid i, QDateTime u,
                                                  CancellationToken c) const override
    {
        return m_real.deleteFolder(i, u, c);
    }
    QCoro::Task<BackendResult<ClipDTO>> upsertClip(QUuid i, ClipUpsertDTO b,
                                                   CancellationToken c) const override
    {
        return m_real.upsertClip(i, b, c);
    }
    QCoro::Task<BackendResult<void>> deleteClip(QUuid i, QDateTime u,
                                                CancellationToken c) const override
    {
        return m_real.deleteClip(i, u, c);
    }
    QCoro::Task<BackendResult<BlobCreateResponseDTO>> createBlob(QString s, qint64 n,
                                                                 CancellationToken c) const override
    {
        return m_real.createBlob(s, n, c);
    }
    QCoro::Task<BackendResult<void>> uploadBlob(QByteArray b, QString u, QString m, HeaderFields h,
                                                CancellationToken c) const override
    {
        return m_real.uploadBlob(b, u, m, h, c);
    }
    QCoro::Task<BackendResult<std::unique_ptr<EventStream>>>
    events(CancellationToken c) const override
    {
        return m_real.events(c);
    }

private:
    APIClientTransport m_real;
};

// The puller over a store in memory, where the test and the pull work on the same context and what
// was pulled can be read at once.
class Puller : public BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        transport = std::make_shared<FailingPage>(client());
        puller = std::make_unique<SyncPuller>(store, transport, progress);
        puller->now = [] { return now; };
    }

    // Puts a folder on the server through the same call a push uses, with both of its times set to
    // now, and returns the id it will have locally after a pull.
    QUuid serverFolder(const QString& name)
    {
        const QUuid id = QUuid::createUuid();
        auto made = await(transport->upsertFolder(id, {name, 0, now, now}, {}));
        EXPECT_TRUE(made);
        return id;
    }
    QList<qint64> sinceValues() const
    {
        // One value per page request, in the order they were made. The first tells whether a pull
        // began at 0 or went on from a cursor.
        QList<qint64> out;
        for (const auto& request : backend.requests(QStringLiteral("/v1/sync")))
            out.append(request.query.queryItemValue(QStringLiteral("since")).toLongLong());
        return out;
    }
    // Null when the folder is not there, so the result can be tested directly for presence.
    std::shared_ptr<Folder> localFolder(const QUuid& id) { return *store.folder(id); }
    // A text card of the folder on the server, its body inline.
    QUuid serverCard(const QUuid& folder, const QString& title, const QByteArray& content)
    {
        ClipUpsertDTO body;
        body.folderId = folder.toString(QUuid::WithoutBraces);
        body.createdAt = now;
        body.updatedAt = now;
        body.deviceId = deviceID;
        body.primaryType = QStringLiteral("text");
        body.title = title;
        body.sortKey = QStringLiteral("m");
        body.canonicalMime = QStringLiteral("text/plain");
        body.contentInline = content;
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(await(transport->upsertClip(id, body, {})));
        return id;
    }
    BackendResult<void> pull() { return await(puller->pull()); }
    // A negative number gives a success in the future, as after the device's clock was set back.
    void setLastSuccess(qint64 secondsAgo)
    {
        SyncProgress::setLastSuccessfulSyncDate(progress, now.addSecs(-secondsAgo));
    }

    // Declaration order matters: the store is built over the context, and the puller over the
    // store, so the puller goes first when the fixture is destroyed.
    std::unique_ptr<ModelContext> context = memoryContext();
    ClipLocalStore store{*context, ImageStore(makeTempDir(QStringLiteral("blobs")))};
    MemoryDefaultsSuite progress;
    std::shared_ptr<FailingPage> transport;
    std::unique_ptr<SyncPuller> puller;
};

// The puller over a store on disk, as the program has it: its pages are merged through a
// connection of their own, off the GUI thread.
class DiskPuller : public Puller {
protected:
    void SetUp() override
    {
        // The base has already made a puller over the store in memory. It is replaced here, and
        // since pull() uses the same member, the inherited helpers now work on the disk store.
        Puller::SetUp();
        puller = std::make_unique<SyncPuller>(diskStore, transport, progress);
        puller->now = [] { return now; };
    }

    // Looks the card up through the program's own context, not the connection the pages are
    // written with. Anything but exactly one match gives null, so a card stored twice would show
    // up as missing.
    std::shared_ptr<ClipCard> diskCard(const QUuid& id)
    {
        FetchDescriptor<ClipCard> byID;
        byID.predicate = CardKey::id == id;
        auto found = disk->fetch(byID);
        return found && found->size() == 1 ? found->first() : nullptr;
    }

    // How many connections of this process have the store open: each holds its log file
    // open. (The store file itself tells nothing: SQLite keeps a closed connection's handle
    // on it while another connection of the process holds a lock there.)
    int openStoreFiles() const
    {
        // The path is made canonical because the links under /proc/self/fd point at resolved
        // paths; a link in the temporary directory's path would otherwise keep them from matching.
        const QString store =
            QFileInfo(disk->configuration().url).canonicalFilePath() + QStringLiteral("-wal");
        // Linux lists each open descriptor of the process here as a symbolic link to its file, so
        // counting the links to the log counts the connections.
        const QFileInfoList open =
            QDir(QStringLiteral("/proc/self/fd"))
                .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        return int(std::count_if(open.cbegin(), open.cend(), [&](const QFileInfo& file) {
            return file.symLinkTarget() == store;
        }));
    }

    FreshContainer dataHome;
    std::unique_ptr<ModelContext> disk = diskContext();
    ClipLocalStore diskStore{*disk, ImageStore(makeTempDir(QStringLiteral("disk-blobs")))};
};

} // namespace

TEST_F(DiskPuller, PagesAreSavedOffTheGuiThreadAndTheProgramsCardsReadThemAgain)
{
    const QUuid folder = serverFolder(QStringLiteral("A"));
    const QUuid id = serverCard(folder, QStringLiteral("Old"), "body");
    QThread* const gui = QThread::currentThread();
    std::atomic<int> savesOnGui = 0;
    std::atomic<int> savesElsewhere = 0;
    // A direct connection runs the lambda on the thread that saved, which is the thread to be told
    // apart. A queued one would run here on the GUI thread for every save. The counters are atomic
    // for the same reason.
    QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, disk.get(),
        [&](ModelContext*, const SavedChanges&) {
            ++(QThread::currentThread() == gui ? savesOnGui : savesElsewhere);
        },
        Qt::DirectConnection);
    ASSERT_TRUE(pull());
    // This object is held across the second pull. It has to show the new title by itself, without
    // being fetched again.
    const std::shared_ptr<ClipCard> card = diskCard(id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), QStringLiteral("Old"));

    // The same card with a time 60 seconds later, so that the second pull takes it as the newer
    // version.
    ClipUpsertDTO newer;
    newer.folderId = folder.toString(QUuid::WithoutBraces);
    newer.createdAt = now;
    newer.updatedAt = now.addSecs(60);
    newer.deviceId = deviceID;
    newer.primaryType = QStringLiteral("text");
    newer.title = QStringLiteral("New");
    newer.sortKey = QStringLiteral("m");
    newer.canonicalMime = QStringLiteral("text/plain");
    newer.contentInline = QByteArray("body");
    ASSERT_TRUE(await(transport->upsertClip(id, newer, {})));
    setLastSuccess(60);
    ASSERT_TRUE(pull());
    // The card the program holds learns of the page once its save is announced here.
    EXPECT_TRUE(waitUntil([&] { return card->title() == QStringLiteral("New"); }));
    EXPECT_EQ(savesOnGui, 0);
    // Two pulls that each stored something make at least two saves, and none of them may have run
    // on the GUI thread.
    EXPECT_GE(savesElsewhere, 2);
}

TEST_F(DiskPuller, APageWaitsForAnotherWriterWithoutHoldingUpTheGuiThread)
{
    const QUuid folder = serverFolder(QStringLiteral("A"));
    const QUuid id = serverCard(folder, QStringLiteral("Card"), "body");
    // Stands for another writer: as long as this lease is held, no page can be written.
    auto writer = StoreLease::acquire(disk->configuration(), StoreLease::writePurpose);
    ASSERT_TRUE(writer && *writer);
    std::optional<BackendResult<void>> pulled;
    // The pull runs in a task of its own, so the test can look around while it waits. The optional
    // stays empty until the pull has ended and so tells "still waiting" apart from a result.
    const auto pullInto = [&]() -> QCoro::Task<void> {
        auto running = puller->pull();
        BackendResult<void> result = co_await running;
        pulled.emplace(std::move(result));
    };
    auto pulling = pullInto();
    // The page is fetched and waits in line while this thread goes on.
    EXPECT_TRUE(waitUntil([&] { return !backend.requests(QStringLiteral("/v1/sync")).isEmpty(); }));
    // The request has gone out but neither a result nor the card is there: the page was fetched
    // and is held at the write, while this thread was free to check it.
    EXPECT_FALSE(pulled);
    EXPECT_FALSE(diskCard(id));

    // Giving up the lease is all the waiting page needs to go through.
    writer.value().reset();
    ASSERT_TRUE(waitUntil([&] { return pulled.has_value(); }));
    EXPECT_TRUE(*pulled);
    EXPECT_TRUE(diskCard(id));
}

// A pull opens its connection once for all its pages, and closes it when it ends, cancelled
// or not: a sign-out waits for the round and then finds nothing of it open.
TEST_F(DiskPuller, APullWritesEveryPageThroughOneConnectionAndClosesItWhenItEnds)
{
    const QUuid folder = serverFolder(QStringLiteral("Work"));
    // With the folder these are six records, which a page size of 2 turns into three pages.
    for (int i = 0; i < 5; ++i)
        serverCard(folder, QStringLiteral("Card %1").arg(i), "body");
    backend.setMaxPageSize(2);
    // Each page's save marks the connection it went through; one on a connection of its own
    // finds no mark there.
    std::atomic<int> saves = 0;
    std::atomic<int> marked = 0;
    QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, disk.get(),
        [&](ModelContext* context, const SavedChanges&) {
            // Saves of the program's own context are left out; what counts is the connection the
            // pages go through.
            if (context == disk.get())
                return;
            ++saves;
            // A temporary table is visible to its own connection alone. The first save creates it;
            // a later save on the same connection fails because it exists, and that failure is the
            // mark. Three saves through one connection give two marks, while three connections
            // would give none.
            if (!context->container()->connection().exec(
                    QStringLiteral("CREATE TEMP TABLE pulledThrough(x)")))
                ++marked;
        },
        Qt::DirectConnection);
    // The program's own connection is already open, so later counts are compared with this one
    // rather than with 0.
    const int openBefore = openStoreFiles();
    QList<int> openAtPage;
    transport->onPage = [&](int) { openAtPage.append(openStoreFiles()); };

    ASSERT_TRUE(pull());
    EXPECT_EQ(transport->pages, 3);
    EXPECT_GE(saves, 3);
    EXPECT_EQ(marked, saves - 1);
    // While the first page is asked for nothing has been opened yet. For the second and third
    // there is one connection more, and never two.
    EXPECT_EQ(openAtPage, (QList<int>{openBefore, openBefore + 1, openBefore + 1}));
    EXPECT_EQ(openStoreFiles(), openBefore);

    // Signed out while the second page is on its way.
    setLastSuccess(60);
    // Back to 0 so that this pull again has several pages and can be cancelled between them.
    progress.setValue(SyncProgress::cursorKey, 0);
    CancellationSource signOut;
    // The hook compares page numbers, and the count would otherwise run on from 3.
    transport->pages = 0;
    transport->onPage = [&](int page) {
        if (page == 2)
            signOut.cancel();
    };
    const auto cancelled = await(puller->pull(signOut.token()));
    // A cancelled pull ends with an error, but it has to close its connection just like one that
    // succeeds.
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(openStoreFiles(), openBefore);
}

// What a full listing left out is removed off the GUI thread as well, and so is a folder the
// server answered deleted.
TEST_F(DiskPuller, AFullPullRemovesWhatTheServerNoLongerListsOffTheGuiThread)
{
    const QUuid folder = serverFolder(QStringLiteral("A"));
    const QUuid listed = serverCard(folder, QStringLiteral("Listed"), "body");
    auto goneFolder = Folder::make(QStringLiteral("Gone"), 3);
    // Marked as known to the server although it was never put there, which is how a record deleted
    // elsewhere looks on this device. The card below is set up the same way.
    goneFolder->setServerKnown(true);
    auto goneCard =
        ClipCard::make(QStringLiteral("Gone"), QStringLiteral("gone"), ClipType::text, goneFolder);
    goneCard->setServerKnown(true);
    ASSERT_TRUE(disk->insert(goneFolder).ok());
    ASSERT_TRUE(disk->insert(goneCard).ok());
    ASSERT_TRUE(disk->save().ok());
    QThread* const gui = QThread::currentThread();
    std::atomic<int> savesOnGui = 0;
    // Connected after the local records were saved, because that save runs on this thread and
    // would be counted.
    QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, disk.get(),
        [&](ModelContext*, const SavedChanges&) {
            if (QThread::currentThread() == gui)
                ++savesOnGui;
        },
        Qt::DirectConnection);
    // No cursor is stored yet, so this pull lists everything, and what is missing from the list
    // can be taken as gone.
    ASSERT_TRUE(pull());
    EXPECT_TRUE(diskCard(listed));
    EXPECT_FALSE(diskCard(goneCard->id()));
    FetchDescriptor<Folder> byID;
    byID.predicate = FolderKey::id == goneFolder->id();
    EXPECT_EQ(*disk->fetchCount(byID), 0);

    // The server's answer to a folder it deleted meanwhile, as a push would merge it.
    FolderDTO deleted{folder.toString(QUuid::WithoutBraces),
                      QStringLiteral("A"),
                      0,
                      now,
                      now.addSecs(60),
                      now.addSecs(60)};
    // This merge comes from outside a pull, yet it must also remove the folder and keep its save
    // off the GUI thread, which the counter from above still watches.
    ASSERT_TRUE(await(puller->mergeFolder(deleted)));
    byID.predicate = FolderKey::id == folder;
    EXPECT_EQ(*disk->fetchCount(byID), 0);
    EXPECT_EQ(savesOnGui, 0);
}

// One page meets every kind of local card at once, on a store on disk: the page's cards and
// their folders are looked up together, and each card still follows the merge rule.
TEST_F(DiskPuller, EachCardOfAPageFollowsTheMergeRuleAgainstWhatIsStoredHere)
{
    // The server holds a version of all five cards dated now, and the local copies are placed
    // before or after that time.
    const QUuid folder = serverFolder(QStringLiteral("Work"));
    const QUuid editedHere = serverCard(folder, QStringLiteral("theirs"), "theirs");
    const QUuid staleHere = serverCard(folder, QStringLiteral("theirs"), "theirs");
    const QUuid deletedHere = serverCard(folder, QStringLiteral("theirs"), "theirs");
    const QUuid newHere = serverCard(folder, QStringLiteral("theirs"), "theirs");
    const QUuid goneThere = serverCard(folder, QStringLiteral("gone"), "gone");
    struct Local {
        QUuid id;
        QDateTime updatedAt;
        bool needsSync;
        bool deleted;
    };
    // The card edited here is 60 seconds newer and unpushed, so it keeps "mine". The stale one is
    // 60 seconds older and unedited, so it takes "theirs". The one deleted here is older too but
    // stays deleted. The last is deleted on the server and goes. The fifth card, newHere, has no
    // local copy.
    for (const Local& local : {Local{editedHere, now.addSecs(60), true, false},
                               Local{staleHere, now.addSecs(-60), false, false},
                               Local{deletedHere, now.addSecs(-60), false, true},
                               Local{goneThere, now.addSecs(-60), false, false}}) {
        auto card =
            ClipCard::make(QStringLiteral("mine"), QStringLiteral("mine"), ClipType::text, nullptr);
        card->setId(local.id);
        card->setUpdatedAt(local.updatedAt);
        card->setNeedsSync(local.needsSync);
        // All start as unknown to the server, so finding the mark set on the edited card proves
        // that the merge did it although it kept the local text.
        card->setServerKnown(false);
        if (local.deleted)
            card->setDeletedAt(now.addSecs(-30));
        ASSERT_TRUE(disk->insert(card).ok());
    }
    ASSERT_TRUE(disk->save().ok());
    // Dated 65 seconds after the local copy, so the deletion is the newer word on that card.
    ASSERT_TRUE(await(transport->deleteClip(goneThere, now.addSecs(5), {})));

    ASSERT_TRUE(pull());
    const auto edited = diskCard(editedHere);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->title(), QStringLiteral("mine"));
    EXPECT_TRUE(edited->needsSync());
    // The edit stays queued for a push, but the card now counts as one the server has.
    EXPECT_TRUE(edited->serverKnown());
    const auto stale = diskCard(staleHere);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->title(), QStringLiteral("theirs"));
    EXPECT_EQ(stale->content(), QStringLiteral("theirs"));
    // The local copy had no folder. The merge brings the folder in along with the text.
    EXPECT_EQ(stale->folderID(), folder);
    const auto deleted = diskCard(deletedHere);
    ASSERT_TRUE(deleted);
    // The server's version is newer than this copy, but a card deleted here is not brought back,
    // and it does not take the server's title either.
    EXPECT_TRUE(deleted->deletedAt());
    EXPECT_EQ(deleted->title(), QStringLiteral("mine"));
    const auto added = diskCard(newHere);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->content(), QStringLiteral("theirs"));
    EXPECT_EQ(added->folderID(), folder);
    // The card is linked to the folder object, not just given its id, although folder and card may
    // have arrived on the same page.
    ASSERT_TRUE(added->folder());
    EXPECT_EQ(added->folder()->id(), folder);
    EXPECT_FALSE(diskCard(goneThere));
}

// Three folders at two per page take two requests, the first from 0. After the last page the
// cursor equals the backend's and the success time is the puller's now.
TEST_F(Puller, AFirstPullListsEverythingPageByPageAndRecordsItsSuccess)
{
    const QUuid a = serverFolder(QStringLiteral("A"));
    const QUuid b = serverFolder(QStringLiteral("B"));
    const QUuid c = serverFolder(QStringLiteral("C"));
    backend.setMaxPageSize(2);
    backend.clearRequests();
    ASSERT_TRUE(pull());
    EXPECT_EQ(sinceValues().first(), 0);
    EXPECT_EQ(sinceValues().size(), 2);
    for (const QUuid& id : {a, b, c})
        ASSERT_TRUE(localFolder(id));
    EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), backend.cursor());
    EXPECT_EQ(SyncProgress::lastSuccessfulSyncDate(progress), now);
    // A record that came from the server must not be marked for a push, or each pull would send it
    // straight back.
    EXPECT_FALSE(localFolder(a)->needsSync());
}

TEST_F(Puller, APullWhoseSecondPageFailsResumesAfterTheFirst)
{
    for (int i = 0; i < 4; ++i)
        serverFolder(QStringLiteral("F%1").arg(i));
    // Four folders make two pages, so the first lands and the second is the one that fails.
    backend.setMaxPageSize(2);
    setLastSuccess(60);
    progress.setValue(SyncProgress::cursorKey, 0);
    transport->failAt = 2;
    backend.clearRequests();
    const auto failed = pull();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().api()->httpStatus, 500);
    // The cursor is stored page by page and therefore lies between 0 and the backend's. The
    // success time belongs to the whole pull and stays where it was.
    const qint64 afterFirst = progress.value(SyncProgress::cursorKey).toLongLong();
    EXPECT_GT(afterFirst, 0);
    EXPECT_LT(afterFirst, backend.cursor());
    EXPECT_EQ(SyncProgress::lastSuccessfulSyncDate(progress), now.addSecs(-60));

    // A store emptied or replaced would pull from 0; this one goes on from its cursor.
    backend.clearRequests();
    // The page count runs on, so this request is number 3 and no longer meets the failure set for
    // number 2.
    ASSERT_TRUE(pull());
    EXPECT_EQ(sinceValues().first(), afterFirst);
    EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), backend.cursor());
}

TEST_F(Puller, TwentyFiveDaysIsStillIncrementalOneSecondMoreIsFull)
{
    serverFolder(QStringLiteral("A"));
    ASSERT_TRUE(pull());
    const qint64 cursor = progress.value(SyncProgress::cursorKey).toLongLong();
    struct Case {
        qint64 age;
        qint64 since;
    };
    // 25 days are 25 times 86,400, or 2,160,000 seconds. That age still goes on from the cursor,
    // and one second more starts from 0. A success one hour in the future, as left by a clock set
    // back, counts as recent.
    for (const Case& c : {Case{2'160'000, cursor}, Case{2'160'001, 0}, Case{-3600, cursor}}) {
        // Set anew in each turn, because the pull of the turn before has recorded its own success.
        // The cursor needs no reset: nothing changes on the server.
        setLastSuccess(c.age);
        backend.clearRequests();
        ASSERT_TRUE(pull());
        EXPECT_EQ(sinceValues().first(), c.since) << c.age;
    }
}

TEST_F(Puller, ACursorOfAnotherStoreOrOfAnEmptiedOneStartsAFullPull)
{
    serverFolder(QStringLiteral("A"));
    ASSERT_TRUE(pull());
    setLastSuccess(60);

    // The cursor is kept together with a mark of the store it belongs to. With another store's
    // mark it says nothing about what is held here, so the pull begins at 0 despite a recent
    // success.
    progress.setValue(SyncPuller::cursorStoreKey, QStringLiteral("/elsewhere/clips.store#7"));
    backend.clearRequests();
    ASSERT_TRUE(pull());
    EXPECT_EQ(sinceValues().first(), 0);

    // Emptied without the reset: nothing the server knows is left.
    auto folders = context->fetch(FetchDescriptor<Folder>());
    // The cursor still says that everything up to it was received, but the records are gone. Going
    // on from it would never bring them back, so an emptied store has to be filled from 0.
    for (const auto& folder : *folders)
        context->remove(folder);
    ASSERT_TRUE(context->save().ok());
    backend.clearRequests();
    ASSERT_TRUE(pull());
    EXPECT_EQ(sinceValues().first(), 0);
    EXPECT_EQ(context->fetch(FetchDescriptor<Folder>())->size(), 1);
}

TEST_F(Puller, APageThatSaysMoreWithoutMovingTheCursorStopsThePull)
{
    setLastSuccess(60);
    progress.setValue(SyncProgress::cursorKey, 7);
    // Two equal answers are queued because a pull that starts from 0 sees the cursor move to 7 on
    // the first page and stand still only on the second.
    backend.injectFault({"GET", QStringLiteral("/v1/sync"), 200,
                         R"({"folders":[],"clips":[],"nextCursor":7,"hasMore":true})"});
    backend.injectFault({"GET", QStringLiteral("/v1/sync"), 200,
                         R"({"folders":[],"clips":[],"nextCursor":7,"hasMore":true})"});
    const auto stuck = pull();
    ASSERT_FALSE(stuck);
    // A page that promises more at the same cursor would be asked for again without end. The pull
    // stops with a code of its own, which is retryable, and records no success.
    EXPECT_EQ(stuck.error().apiCode(), QStringLiteral("sync_cursor_stuck"));
    EXPECT_TRUE(isRetryableSyncErrorCode(syncErrorCode(stuck.error())));
    EXPECT_EQ(SyncProgress::lastSuccessfulSyncDate(progress), now.addSecs(-60));
}

TEST_F(Puller, AFullPullRemovesWhatTheServerNoLongerListsButKeepsUnpushedRecords)
{
    auto gone = Folder::make(QStringLiteral("Gone"), 0);
    // Known to the server, nothing left to push and absent from the listing: together these make
    // the folder one that was deleted elsewhere.
    gone->setServerKnown(true);
    gone->setNeedsSync(false);
    auto fresh = Folder::make(QStringLiteral("Fresh"), 1);
    // Absent from the listing as well, but only because it was never pushed. Removing it would
    // lose something that exists nowhere else.
    fresh->setServerKnown(false);
    ASSERT_TRUE(context->insert(gone).ok());
    ASSERT_TRUE(context->insert(fresh).ok());
    auto card = ClipCard::make(QStringLiteral("t"), QStringLiteral("b"), ClipType::text, nullptr);
    card->setServerKnown(true);
    card->setNeedsSync(false);
    ASSERT_TRUE(context->insert(card).ok());
    ASSERT_TRUE(context->save().ok());
    const QUuid listed = serverFolder(QStringLiteral("Listed"));

    ASSERT_TRUE(pull());
    EXPECT_FALSE(localFolder(gone->id()));
    EXPECT_FALSE(*store.clip(card->id()));
    EXPECT_TRUE(localFolder(fresh->id()));
    EXPECT_TRUE(localFolder(listed));
}

TEST_F(Puller, PulledCardsAndDeletionsEnterTheStore)
{
    const QUuid folder = serverFolder(QStringLiteral("Work"));
    const QUuid cardID = serverCard(folder, QStringLiteral("hello"), "hello world");
    ASSERT_TRUE(pull());
    auto card = *store.clip(cardID);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->content(), QStringLiteral("hello world"));
    EXPECT_EQ(card->folderID(), folder);
    EXPECT_FALSE(card->needsSync());

    // The deletion carries a time after the card's own, so it is the newer change and the second
    // pull takes the card out.
    ASSERT_TRUE(await(transport->deleteClip(cardID, now.addSecs(5), {})));
    ASSERT_TRUE(pull());
    EXPECT_FALSE(*store.clip(cardID));
}

TEST_F(Puller, AnUnpushedEmptyFolderOfTheSameNameGivesWayToTheAccountsFolder)
{
    // Its name equals "Work" once outer white space and case are ignored, and it holds nothing, so
    // the account's folder can take its place. The next folder matches too but holds a card, and
    // is kept beside the account's one with that card in it.
    auto empty = Folder::make(QStringLiteral("  work\n"), 0);
    empty->setServerKnown(false);
    auto used = Folder::make(QStringLiteral("WORK"), 1);
    used->setServerKnown(false);
    ASSERT_TRUE(context->insert(empty).ok());
    ASSERT_TRUE(context->insert(used).ok());
    auto own = ClipCard::make(QStringLiteral("mine"), QStringLiteral("mine"), ClipType::text, used);
    ASSERT_TRUE(context->insert(own).ok());
    ASSERT_TRUE(context->save().ok());
    const QUuid server = serverFolder(QStringLiteral("Work"));
    // A name of blanks is still a folder of the account and has to arrive like any other.
    const QUuid blank = serverFolder(QStringLiteral("   "));

    ASSERT_TRUE(pull());
    EXPECT_FALSE(localFolder(empty->id()));
    EXPECT_TRUE(localFolder(used->id()));
    EXPECT_TRUE(*store.clip(own->id()));
    EXPECT_TRUE(localFolder(server));
    EXPECT_TRUE(localFolder(blank));
}

TEST_F(Puller, APageThatFailsToSaveLeavesNothingOfItAndThePullResumesFromThePreviousCursor)
{
    const QUuid folder = serverFolder(QStringLiteral("Work"));
    QList<QUuid> cards;
    // In order the pages are the folder with "one", then "two" with "refused", then "four" alone.
    for (const char* title : {"one", "two", "refused", "four"})
        cards.append(serverCard(folder, QString::fromUtf8(title), QByteArray(title)));
    backend.setMaxPageSize(2);
    setLastSuccess(60);
    progress.setValue(SyncProgress::cursorKey, 0);
    // The second page holds "two" and "refused": the store refuses the latter's row.
    SqliteConnection& connection = context->container()->connection();
    // A temporary trigger exists for its own connection only, so it is made on the context's
    // connection, through which this store's pages are written. Raising ABORT makes the insert of
    // that row fail as any database error would.
    ASSERT_TRUE(connection
                    .exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON ClipCard "
                                         "WHEN NEW.title = 'refused' "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                    .ok());

    ASSERT_FALSE(pull());
    const qint64 afterFirst = progress.value(SyncProgress::cursorKey).toLongLong();
    EXPECT_GT(afterFirst, 0);
    // "two" could have been stored by itself, but it shares a page with the refused row and is
    // given up with it. "four" was never asked for. The cursor therefore still points behind
    // "one", and nothing is skipped when the pull resumes.
    const QList<bool> storedAfterFailure{true, false, false, false};
    for (int i = 0; i < cards.size(); ++i)
        EXPECT_EQ(bool(*store.clip(cards.at(i))), storedAfterFailure.at(i)) << i;

    // With the obstacle gone the same two pages are fetched again and bring in the three cards
    // still missing.
    ASSERT_TRUE(connection.exec(QStringLiteral("DROP TRIGGER refuse")).ok());
    backend.clearRequests();
    ASSERT_TRUE(pull());
    EXPECT_EQ(sinceValues().first(), afterFirst);
    for (const QUuid& id : cards)
        EXPECT_TRUE(*store.clip(id));
    EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), backend.cursor());
}

TEST_F(Puller, AFirstPullIntoAStarterLibraryDropsOnlyWhatTheUserNeverTouched)
{
    struct Case {
        const char* name;
        // Which starter card the user edited before signing in, if any.
        std::optional<int> edited;
    };
    const QList<Case> cases{{"untouched", std::nullopt}, {"one card edited", 2}};
    for (const Case& c : cases) {
        // Each case starts with its own empty store and a new starter library in it.
        auto emptied = memoryContext();
        ClipLocalStore fresh{*emptied, ImageStore(makeTempDir(QStringLiteral("blobs")))};
        ASSERT_TRUE(*StarterFolders::createIfNeeded(*emptied));
        const QList<QUuid> starterCards = StarterFolders::starterCardIDs();
        const QList<QUuid> starterFolders = StarterFolders::starterFolders().keys();
        ASSERT_FALSE(starterCards.isEmpty());
        std::optional<QUuid> kept;
        std::optional<QUuid> keptFolder;
        if (c.edited) {
            auto card = *fresh.clip(starterCards.at(*c.edited));
            card->setContent(QStringLiteral("my own note"));
            // A change time after the creation time is what makes this card count as touched by
            // the user.
            card->setUpdatedAt(card->createdAt().addSecs(60));
            ASSERT_TRUE(emptied->save().ok());
            kept = card->id();
            keptFolder = card->folderID();
        }
        const QUuid account = serverFolder(QStringLiteral("Account"));
        const QUuid accountCard = serverCard(account, QStringLiteral("theirs"), "theirs");
        // The progress settings are shared by both cases, and the first one has recorded a
        // success. Without removing it the second pull would not be a first one.
        progress.remove(SyncProgress::lastSuccessfulAtKey);
        SyncPuller first(fresh, transport, progress);
        ASSERT_TRUE(await(first.pull())) << c.name;

        EXPECT_TRUE(*fresh.clip(accountCard)) << c.name;
        // kept is empty in the untouched case and then equals no id, so each starter card has to
        // be gone. In the other case exactly the edited card may be left, and the loop below asks
        // the same of its folder.
        for (const QUuid& id : starterCards)
            EXPECT_EQ(bool(*fresh.clip(id)), id == kept) << c.name;
        // A starter folder stays only while it holds something of the user's.
        for (const QUuid& id : starterFolders)
            EXPECT_EQ(bool(*fresh.folder(id)), id == keptFolder) << c.name;
    }
    // The starter ids live in the application's defaults and not in the store, so they would
    // otherwise still be there for later tests.
    AppGroup::defaults().remove(StarterFolders::cardIDsKey);
    AppGroup::defaults().remove(StarterFolders::foldersKey);
}

namespace {

// The form of an id inside the hand-made pages, the same as the server's: without braces.
QByteArray recordID(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toLatin1();
}

// The text is joined byte by byte, and the name goes in without escaping. That lets a test send
// bytes which a JSON writer would refuse or escape.
QByteArray folderJson(const QUuid& id, const QByteArray& name)
{
    return R"({"id":")" + recordID(id) + R"(","name":")" + name +
           R"(","sortOrder":0,"createdAt":"2026-03-01T10:00:00Z","updatedAt":"2026-03-01T10:00:00Z"})";
}

// The sort key is inserted as it is, without quotes, so the caller chooses its JSON type: a quoted
// text gives a readable card and a bare 5 one that cannot be read.
QByteArray clipJson(const QUuid& id, const QUuid& folder, const QByteArray& sortKey)
{
    return R"({"id":")" + recordID(id) + R"(","folderId":")" + recordID(folder) +
           R"(","createdAt":"2026-03-01T10:00:00Z","updatedAt":"2026-03-01T10:00:00Z",)"
           R"("primaryType":"text","title":"t","sortKey":)" +
           sortKey + R"(,"canonicalMime":"text/plain","contentInline":"aGk="})";
}

// Joins records into a page that says it is the last, so a pull makes one request and ends at the
// given cursor.
QByteArray pageJson(const QList<QByteArray>& folders, const QList<QByteArray>& clips,
                    qint64 nextCursor)
{
    return R"({"folders":[)" + folders.join(',') + R"(],"clips":[)" + clips.join(',') +
           R"(],"nextCursor":)" + QByteArray::number(nextCursor) + R"(,"hasMore":false})";
}

} // namespace

// One record that is JSON but cannot be read costs only itself: the rest of the page lands,
// the cursor moves past it, and a full pull keeps what this device holds of it.
TEST_F(Puller, ARecordThatCannotBeReadIsSkippedAndThePageStillLands)
{
    const QUuid good = QUuid::createUuid();
    const QUuid badFolder = QUuid::createUuid();
    const QUuid goodCard = QUuid::createUuid();
    const QUuid badCard = QUuid::createUuid();
    // What this device already holds of the two records the server sends damaged.
    auto kept = Folder::make(QStringLiteral("Kept"), 0);
    // The ids match the two damaged records, and both local ones are known to the server with
    // nothing to push. That is just what a full pull removes when the listing lacks them.
    kept->setId(badFolder);
    kept->setServerKnown(true);
    kept->setNeedsSync(false);
    ASSERT_TRUE(context->insert(kept).ok());
    auto keptCard = ClipCard::make(QStringLiteral("t"), QStringLiteral("b"), ClipType::text, kept);
    keptCard->setId(badCard);
    keptCard->setFolderID(badFolder);
    keptCard->setServerKnown(true);
    keptCard->setNeedsSync(false);
    ASSERT_TRUE(context->insert(keptCard).ok());
    ASSERT_TRUE(context->save().ok());

    // The byte 0xff cannot occur in UTF-8, so this name cannot be read as text. The word before it
    // is there to be searched for in the log.
    const QByteArray secret = "Secret\xff";
    backend.injectFault(
        {"GET", QStringLiteral("/v1/sync"), 200,
         pageJson({folderJson(good, "Good"), folderJson(badFolder, secret)},
                  {clipJson(goodCard, good, R"("100000000000000000")"), clipJson(badCard, good, "5")},
                  9)});
    SyncLogCapture log;
    ASSERT_TRUE(pull());

    ASSERT_TRUE(localFolder(good));
    EXPECT_TRUE(*store.clip(goodCard));
    EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), 9);
    // The full pull did not take the unread records for records the server no longer has.
    ASSERT_TRUE(localFolder(badFolder));
    EXPECT_EQ(localFolder(badFolder)->name(), QStringLiteral("Kept"));
    EXPECT_TRUE(*store.clip(badCard));
    const QString id = badFolder.toString(QUuid::WithoutBraces);
    // The line names the record and the kind of error. The id could still be read from the damaged
    // record, which is also what lets the full pull spare the local copy.
    EXPECT_EQ(log.containing(QStringLiteral("folder %1 skipped: json:3").arg(id)).size(), 1)
        << log.messages().join('\n').toStdString();
    EXPECT_EQ(log.containing(badCard.toString(QUuid::WithoutBraces) + QStringLiteral(" skipped"))
                  .size(),
              1);
    // What the user wrote must not reach the log, not even from a record that could not be read.
    EXPECT_TRUE(log.containing(QStringLiteral("Secret")).isEmpty());
}

// A raw control character inside a string, which JSON allows only escaped, is read as the
// character it is, as it was before pages were read strictly; one that costs a record the
// key it needs costs only that record. Either way the rest of the page lands and the cursor
// moves on.
TEST_F(Puller, ARawControlCharacterInAPulledStringCostsAtMostItsRecord)
{
    const QUuid nul = QUuid::createUuid();
    const QUuid control = QUuid::createUuid();
    const QUuid lineBreak = QUuid::createUuid();
    const QUuid goodCard = QUuid::createUuid();
    const QUuid badCard = QUuid::createUuid();
    QByteArray badKey = clipJson(badCard, control, R"("100000000000000000")");
    // Puts the control character inside a key. The character itself is read, but the card now has
    // no "primaryType", so it is refused for the missing key and not for the byte.
    badKey.replace("\"primaryType\"", "\"primary\x01Type\"");
    // The first name is given with its length, 3, because a literal taken without one would end at
    // the zero byte and arrive as "a".
    backend.injectFault(
        {"GET", QStringLiteral("/v1/sync"), 200,
         pageJson({folderJson(nul, QByteArray("a\0b", 3)), folderJson(control, "a\x01z"),
                   folderJson(lineBreak, "a\nb\tc")},
                  {clipJson(goodCard, control, R"("100000000000000000")"), badKey}, 9)});
    SyncLogCapture log;
    ASSERT_TRUE(pull()) << log.messages().join('\n').toStdString();

    const struct {
        QUuid id;
        QString name;
    } folders[] = {{nul, QString::fromLatin1("a\0b", 3)},
                   {control, QStringLiteral("a\x01z")},
                   {lineBreak, QStringLiteral("a\nb\tc")}};
    // The names are compared whole: the zero byte, the control character, the line break and the
    // tab have to arrive as they were sent.
    for (const auto& folder : folders) {
        ASSERT_TRUE(localFolder(folder.id)) << folder.name.toStdString();
        EXPECT_EQ(localFolder(folder.id)->name(), folder.name);
    }
    EXPECT_TRUE(*store.clip(goodCard));
    EXPECT_FALSE(*store.clip(badCard));
    EXPECT_EQ(log.containing(badCard.toString(QUuid::WithoutBraces) + " skipped: json:0").size(),
              1)
        << log.messages().join('\n').toStdString();
    EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), 9);
}

// What is not JSON at all, or a page whose own fields cannot be read, fails the page as
// before, and the cursor stays.
TEST_F(Puller, APageThatIsNotJsonFailsWhole)
{
    const QUuid folder = QUuid::createUuid();
    // The first body loses its last three bytes and is no longer JSON. The second is JSON but has
    // no cursor, and in the third the cursor's key is spoilt. Without a cursor there is no telling
    // how far the page reaches, so none of it is taken.
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"cut short", pageJson({folderJson(folder, "ok")}, {}, 9).chopped(3)},
        {"page without its cursor", R"({"folders":[],"clips":[],"hasMore":false})"},
        {"raw control character in the cursor's key",
         pageJson({folderJson(folder, "ok")}, {}, 9).replace("nextCursor", "next\x01Cursor")},
    };
    setLastSuccess(60);
    for (const auto& c : cases) {
        // Set in each turn so that an unchanged 3 speaks for that case alone.
        progress.setValue(SyncProgress::cursorKey, 3);
        backend.injectFault({"GET", QStringLiteral("/v1/sync"), 200, c.body});
        EXPECT_FALSE(pull()) << c.name;
        EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), 3) << c.name;
        // The folder in the page is readable, and still it must not land, because the page as a
        // whole was refused.
        EXPECT_FALSE(localFolder(folder)) << c.name;
    }
}

// Pulled records are held to the limits of the program's own input.
TEST_F(Puller, PulledRecordsAreHeldToTheLimitsOfLocalInput)
{
    const QUuid folder = QUuid::createUuid();
    const QUuid titled = QUuid::createUuid();
    const QUuid unkeyed = QUuid::createUuid();
    const QUuid tooLarge = QUuid::createUuid();
    // 1,048,576 bytes of one letter: large enough to pass each of the text limits, and easy to
    // find if any of it got into the log.
    const QByteArray huge(1024 * 1024, 'x');
    // Already here: the card whose new version is too large stays as it is.
    auto older = ClipCard::make(QStringLiteral("old"), QStringLiteral("old body"), ClipType::text,
                                nullptr);
    older->setId(tooLarge);
    older->setServerKnown(true);
    older->setNeedsSync(false);
    // 60 seconds older than the server's version, so going by time alone the pull would replace
    // it. That it stays is the work of the size limit.
    older->setUpdatedAt(now.addSecs(-60));
    ASSERT_TRUE(context->insert(older).ok());
    ASSERT_TRUE(context->save().ok());

    // Seeds the backend with the record's JSON directly instead of sending it through the
    // transport as a push would.
    const auto clip = [&](const QUuid& id, const QString& title, const QString& sortKey,
                          const QByteArray& body) {
        backend.seedClip({{"id", id.toString(QUuid::WithoutBraces)},
                          {"folderId", folder.toString(QUuid::WithoutBraces)},
                          {"createdAt", "2026-03-01T10:00:00Z"},
                          {"updatedAt", "2026-03-01T10:00:00Z"},
                          {"primaryType", "text"},
                          {"title", title},
                          {"sortKey", sortKey},
                          {"canonicalMime", "text/plain"},
                          {"contentInline", QString::fromLatin1(body.toBase64())}});
    };
    backend.seedFolder({{"id", folder.toString(QUuid::WithoutBraces)},
                        {"name", QString::fromLatin1(huge)},
                        {"sortOrder", 0},
                        {"createdAt", "2026-03-01T10:00:00Z"},
                        {"updatedAt", "2026-03-01T10:00:00Z"}});
    clip(titled, QString::fromLatin1(huge), QStringLiteral("100000000000000000"), "body");
    clip(unkeyed, QStringLiteral("t"), QString::fromLatin1(huge), "body");
    clip(tooLarge, QStringLiteral("t"), QStringLiteral("100000000000000000"),
         QByteArray(ContentLimits::maxBytes + 1, 'a'));

    SyncLogCapture log;
    // Four records meet four outcomes: the name is cut to 512, the title is cut to 1,024, the
    // unusable sort key is replaced, and the body one byte over the limit refuses its card.
    ASSERT_TRUE(pull());

    ASSERT_TRUE(localFolder(folder));
    // Sizes only: a failure should not print a mebibyte of text.
    EXPECT_EQ(localFolder(folder)->name().size(), 512);
    auto card = *store.clip(titled);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title().size(), 1024);
    card = *store.clip(unkeyed);
    ASSERT_TRUE(card);
    // The sent key is not cut like a title, since a part of it would be no key either. The card
    // gets another one that can be read as a position.
    EXPECT_TRUE(SortKeys::value(card->sortKey())) << card->sortKey().left(40).toStdString();
    card = *store.clip(tooLarge);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->content(), QStringLiteral("old body"));
    // The refused version leaves no trace, not even its time. A newer time beside the old body
    // would make later merges believe that the version was already here.
    EXPECT_EQ(card->updatedAt(), now.addSecs(-60));
    // The refused card does not hold the cursor back. Otherwise each pull would fetch its large
    // body again.
    EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), backend.cursor());

    // The sizes logged are those that arrived, before any cutting: 1,048,576 for the texts, and
    // 26,214,401 for the body, one more than the limit of 26,214,400.
    for (const QString& line :
         {QStringLiteral("folder %1: name of 1048576 bytes cut to 512")
              .arg(folder.toString(QUuid::WithoutBraces)),
          QStringLiteral("card %1: title of 1048576 bytes cut to 1024")
              .arg(titled.toString(QUuid::WithoutBraces)),
          QStringLiteral("card %1: sort key of 1048576 bytes is not a key")
              .arg(unkeyed.toString(QUuid::WithoutBraces)),
          QStringLiteral("card %1 refused: inline body of 26214401 bytes")
              .arg(tooLarge.toString(QUuid::WithoutBraces))})
        EXPECT_EQ(log.containing(line).size(), 1) << line.toStdString();
    EXPECT_TRUE(log.containing(QStringLiteral("xxxx")).isEmpty());
}

// A pulled card's types and representations are held to what a capture here would keep: a
// MIME type over the limit refuses the card, a type identifier over it is left out as if
// none had been sent, and so is a representation larger than a capture reads of one.
TEST_F(Puller, PulledTypesAndRepresentationsAreHeldToTheLimitsOfCapture)
{
    const QUuid folder = QUuid::createUuid();
    const QUuid longMime = QUuid::createUuid();
    const QUuid longUTI = QUuid::createUuid();
    const QUuid largeRepresentation = QUuid::createUuid();
    const QByteArray huge(1024 * 1024, 'x');
    // Already here: the card whose new version is refused stays as it is.
    auto older = ClipCard::make(QStringLiteral("old"), QStringLiteral("old body"), ClipType::text,
                                nullptr);
    older->setId(longMime);
    older->setServerKnown(true);
    older->setNeedsSync(false);
    // Older than the server's version, so it would be replaced if the MIME type had been accepted.
    older->setUpdatedAt(now.addSecs(-60));
    ASSERT_TRUE(context->insert(older).ok());
    ASSERT_TRUE(context->save().ok());

    // A representation as the server sends it, with its bytes in base64, so the limit concerns the
    // decoded data and not this longer text.
    const auto representation = [](const QString& mime, const QByteArray& data) {
        return QJsonObject{{"mime", mime},
                           {"uti", ""},
                           {"data", QString::fromLatin1(data.toBase64())},
                           {"platformOnly", false}};
    };
    // The cards share a small body within the limits, so whatever is refused or left out is due to
    // the types and representations alone.
    const auto clip = [&](const QUuid& id, const QString& mime, const QString& uti,
                          const QJsonArray& representations) {
        backend.seedClip({{"id", id.toString(QUuid::WithoutBraces)},
                          {"folderId", folder.toString(QUuid::WithoutBraces)},
                          {"createdAt", "2026-03-01T10:00:00Z"},
                          {"updatedAt", "2026-03-01T10:00:00Z"},
                          {"primaryType", "text"},
                          {"title", "t"},
                          {"sortKey", "100000000000000000"},
                          {"canonicalMime", mime},
                          {"canonicalUti", uti},
                          {"contentInline", QString::fromLatin1(QByteArray("body").toBase64())},
                          {"representations", representations}});
    };
    backend.seedFolder({{"id", folder.toString(QUuid::WithoutBraces)},
                        {"name", "Work"},
                        {"sortOrder", 0},
                        {"createdAt", "2026-03-01T10:00:00Z"},
                        {"updatedAt", "2026-03-01T10:00:00Z"}});
    // "text/" adds five bytes, which makes the 1,048,581 in the log line below.
    clip(longMime, QStringLiteral("text/") + QString::fromLatin1(huge), QString(), {});
    clip(longUTI, QStringLiteral("text/plain"), QString::fromLatin1(huge), {});
    // The middle one of three representations is one byte over the limit. With good ones before
    // and after it, the test shows that leaving it out neither ends the list nor costs the card.
    clip(largeRepresentation, QStringLiteral("text/plain"), QStringLiteral("public.plain-text"),
         {representation("text/html", "<b>body</b>"),
          representation("application/octet-stream",
                         QByteArray(Pasteboard::representationLimit + 1, 'a')),
          representation("text/rtf", "{\\rtf1 body}")});

    SyncLogCapture log;
    ASSERT_TRUE(pull());

    auto card = *store.clip(longMime);
    ASSERT_TRUE(card);
    // A refusal applies to the whole card: the new body was small enough, but it is not taken
    // without its type.
    EXPECT_EQ(card->content(), QStringLiteral("old body"));
    EXPECT_EQ(card->canonicalMime(), QStringLiteral("text/plain"));
    card = *store.clip(longUTI);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->canonicalUTI(), QString());
    // Unlike the MIME type, a type identifier that is too long costs only itself, and the card's
    // body still arrives.
    EXPECT_EQ(card->content(), QStringLiteral("body"));
    card = *store.clip(largeRepresentation);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->canonicalUTI(), QStringLiteral("public.plain-text"));
    QStringList kept;
    for (const ClipRepresentation& representation : card->representations())
        kept.append(representation.mime + ":" + QString::fromLatin1(representation.data));
    // The two others remain, in the order sent and with their data unchanged.
    EXPECT_EQ(kept, (QStringList{"text/html:<b>body</b>", "text/rtf:{\\rtf1 body}"}));
    EXPECT_EQ(progress.value(SyncProgress::cursorKey).toLongLong(), backend.cursor());

    // The representation is named by its position counted from 0, so 1 is the middle one. It is
    // reported with its decoded size.
    for (const QString& line :
         {QStringLiteral("card %1 refused: MIME type of 1048581 bytes over the limit")
              .arg(longMime.toString(QUuid::WithoutBraces)),
          QStringLiteral("card %1: type identifier of 1048576 bytes over the limit left out")
              .arg(longUTI.toString(QUuid::WithoutBraces)),
          QStringLiteral("card %1: representation 1 of 26214401 bytes over the limit left out")
              .arg(largeRepresentation.toString(QUuid::WithoutBraces))})
        EXPECT_EQ(log.containing(line).size(), 1) << line.toStdString();
    EXPECT_TRUE(log.containing(QStringLiteral("xxxx")).isEmpty());
}
