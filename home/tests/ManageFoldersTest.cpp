/*
 * Exercises ManageFolders against a store on disk: adding, renaming, reordering and deleting
 * folders, counting their clips and hiding smart folders. A test usually seeds the store through
 * the fixture's main context, opens a manager on the same container, makes a call and turns the
 * event loop until the manager is neither saving nor reading. It then compares two views, the
 * manager's rows and what a fresh context reads from the store. The wait has to come first,
 * because the manager's calls return before their save has run. Some tests delay or fail the saves
 * by letting a child process hold the store's write lease, or delay the reads by occupying the
 * thread pool.
 */
#include "ManageFolders.h"

#include "ClipCard.h"
#include "DefaultsSuite.h"
#include "DiskStore.h"
#include "Folder.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "StoreLease.h"
#include "support/EventWaits.h"
#include "support/LeaseHolder.h"
#include "support/PoolTakenUp.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <limits>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// DiskStore supplies `context`, `inbox` and `configuration`. The store starts with one live
// folder, "Inbox" at order 0, which is why expected lists begin from "Inbox:0". It has to be a
// store on disk: the tests about pool reads depend on it, and the lease tests pass its location to
// another process.
class ManageFoldersTest : public ::testing::Test, public DiskStore {
protected:
    // Saves through the main context, not through a manager. A manager opened earlier learns of
    // the folder only by reading again.
    std::shared_ptr<Folder> addFolder(const QString& name, qint64 sortOrder)
    {
        auto folder = Folder::make(name, sortOrder);
        context->insert(folder);
        EXPECT_TRUE(context->save().ok());
        return folder;
    }

    // The live folders as the store holds them, read afresh: name and sort order.
    QStringList stored() const
    {
        // A context of its own reports what was saved, so a change that is still only in `context`
        // or in the manager does not show up here.
        ModelContext reader(context->container());
        QStringList out;
        for (const auto& folder : Folder::live(reader))
            out << QStringLiteral("%1:%2").arg(folder->name()).arg(folder->sortOrder());
        return out;
    }

    // The manager with its folders read, which it does on the pool for a store on disk.
    std::unique_ptr<ManageFolders> open()
    {
        auto manager = std::make_unique<ManageFolders>(context->container(), &suite);
        // Without this wait the manager may still have no rows, and calls that take a row number
        // would have nothing to act on.
        EXPECT_TRUE(waitUntil([&] { return !manager->isReading(); }));
        return manager;
    }

    // Returns the first row with that name, or -1 if there is none. Names may repeat, so it is
    // only useful for a name the test used once.
    int rowOf(ManageFolders& manager, const QString& name)
    {
        for (int i = 0; i < manager.rowCount(); ++i) {
            if (manager.data(manager.index(i), ManageFolders::NameRole).toString() == name)
                return i;
        }
        return -1;
    }

    // Saves wait for the store's lease without holding the window up, and the folders are
    // read again after them: until that has run.
    static bool settled(const ManageFolders& manager)
    {
        return waitUntil([&] { return !manager.isSaving() && !manager.isReading(); });
    }

    // Each row as "name:count", then the recents' count, as one line.
    static std::string shown(ManageFolders& manager)
    {
        QStringList out;
        for (int i = 0; i < manager.rowCount(); ++i) {
            const QModelIndex at = manager.index(i);
            out << QStringLiteral("%1:%2")
                       .arg(manager.data(at, ManageFolders::NameRole).toString())
                       .arg(manager.data(at, ManageFolders::ClipCountRole).toInt());
        }
        out << QStringLiteral("recents:%1").arg(manager.recentsCount());
        return out.join(QStringLiteral(", ")).toStdString();
    }

    QString draft(ManageFolders& manager, int row)
    {
        return manager.data(manager.index(row), ManageFolders::DraftRole).toString();
    }

    // Outlives the managers, which keep to the test bodies while this belongs to the fixture.
    // GoogleTest builds a new fixture for each test, so hidden folders set in one test do not
    // reach another.
    MemoryDefaultsSuite suite;
};

} // namespace

TEST_F(ManageFoldersTest, NamesAreTrimmedAndCutToTheWireLimit)
{
    EXPECT_FALSE(ManageFolders::normalizedFolderName(" \n\t "));
    EXPECT_EQ(ManageFolders::normalizedFolderName("  Work \n"), QStringLiteral("Work"));
    EXPECT_EQ(ManageFolders::normalizedFolderName("Tom & Jerry"), QStringLiteral("Tom & Jerry"));
    // The limit counts UTF-8 bytes, not characters: 170 euro signs take 510 bytes, so "x" and "y"
    // fill the 512 and "z" is cut. The string has only 173 characters, so a limit on length in
    // characters would not cut it at all.
    const QString longName = QString(170, QChar(0x20AC)) + "xyz"; // 3 bytes a euro sign
    const std::optional<QString> cut = ManageFolders::normalizedFolderName(longName);
    ASSERT_TRUE(cut);
    EXPECT_LE(cut->toUtf8().size(), 512);
    EXPECT_EQ(*cut, QString(170, QChar(0x20AC)) + "xy");
}

TEST_F(ManageFoldersTest, AddingPutsTheFolderLastAndClearsTheField)
{
    auto manager = open();
    QSignalSpy focus(manager.get(), &ManageFolders::addFieldFocusRequested);
    // A name of nothing but white space disables adding, and calling addFolder() all the same must
    // store nothing.
    manager->setNewName(" \n ");
    EXPECT_FALSE(manager->canAdd());
    manager->addFolder();
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), QStringList{"Inbox:0"});

    manager->setNewName("  Inbox ");
    manager->addFolder();
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), (QStringList{"Inbox:0", "Inbox:1"})) << "names may repeat";
    EXPECT_EQ(manager->newName(), QString());
    // Only the add that succeeded asks for the focus; the blank attempt before it did not.
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(manager->rowCount(), 2);
}

TEST_F(ManageFoldersTest, TheFirstFolderOfAnEmptyLibraryGetsOrderOne)
{
    // A folder with a deletion time is no longer live, so the library counts as empty although the
    // row was there before. The new folder then gets 1, not 0.
    inbox->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    auto manager = open();
    manager->setNewName("First");
    manager->addFolder();
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), QStringList{"First:1"});
}

// Another device may have sent the largest order there is: the folders are numbered afresh
// in the order shown, and the new one still comes last.
TEST_F(ManageFoldersTest, AddingAfterTheLargestOrderRenumbersInTheOrderShown)
{
    // One more than this order would overflow qint64, so the new folder cannot simply take the
    // largest order plus one.
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    auto tied = addFolder("Tied", largest);
    auto last = addFolder("Last", largest);
    addFolder("Middle", 7);
    // Clearing the sync flag first lets the end of the test tell which folders were written. Inbox
    // is already at position 0 and must stay unflagged, while Middle goes from 7 to 1 and the tied
    // pair to 2 and 3.
    for (const auto& folder : Folder::live(*context))
        folder->setNeedsSync(false);
    ASSERT_TRUE(context->save().ok());
    // Two folders with equal orders are expected in the order of their ids. The ids are made at
    // run time, so the expected order is worked out here.
    const auto [first, second] = tied->id() < last->id() ? std::pair{"Tied", "Last"}
                                                          : std::pair{"Last", "Tied"};
    auto manager = open();
    manager->setNewName("New");
    manager->addFolder();
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), (QStringList{"Inbox:0", "Middle:1", QStringLiteral("%1:2").arg(first),
                                     QStringLiteral("%1:3").arg(second), "New:4"}));
    ModelContext reader(context->container());
    for (const auto& folder : Folder::live(reader))
        EXPECT_EQ(folder->needsSync(), folder->name() != QStringLiteral("Inbox"))
            << folder->name().toStdString();
}

TEST_F(ManageFoldersTest, ACommitSavesOnlyARealRename)
{
    auto manager = open();
    const QDateTime updated = inbox->updatedAt();
    struct Case {
        QString typed;
        QString shown;
        QString storedName;
    };
    // The cases run on one manager, one after the other. The first three come down to the stored
    // name or to nothing, so the field returns to "Inbox"; only the last one changes the store.
    for (const Case& c : QList<Case>{{"  Inbox  ", "Inbox", "Inbox"},
                                     {"", "Inbox", "Inbox"},
                                     {" \n", "Inbox", "Inbox"},
                                     {" Work ", "Work", "Work"}}) {
        manager->setDraft(0, c.typed);
        manager->commitDraft(0);
        ASSERT_TRUE(settled(*manager));
        EXPECT_EQ(draft(*manager, 0), c.shown) << c.typed.toStdString();
        EXPECT_EQ(stored(), QStringList{c.storedName + ":0"}) << c.typed.toStdString();
    }
    ModelContext reader(context->container());
    const auto folders = Folder::live(reader);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_GT(folders.first()->updatedAt(), updated);
    EXPECT_TRUE(folders.first()->needsSync());
}

TEST_F(ManageFoldersTest, ClosingTheSheetSavesAnEditWithoutReturn)
{
    auto manager = open();
    // Editing is never switched off here, so commitAll() alone has to pick up the draft.
    manager->setEditing(0, true);
    manager->setDraft(0, "Renamed");
    manager->commitAll();
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), QStringList{"Renamed:0"});
}

TEST_F(ManageFoldersTest, ARenameFromElsewhereLeavesTheUsersTextInPlace)
{
    auto manager = open();
    manager->setEditing(0, true);
    manager->setDraft(0, "Mine");

    inbox->setName("Theirs"); // a sync pull in the main context
    ASSERT_TRUE(context->save().ok());
    ASSERT_TRUE(settled(*manager));
    ASSERT_EQ(manager->data(manager->index(0), ManageFolders::NameRole), "Theirs");
    // The row's name has followed the store, but the draft has not, because the field is still
    // being edited.
    EXPECT_EQ(draft(*manager, 0), "Mine");

    // Ending the edit commits the draft. "Mine" is compared with the name now stored, "Theirs", so
    // it is a real rename and replaces it.
    manager->setEditing(0, false);
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), QStringList{"Mine:0"});

    inbox->setName("Later"); // no edit in progress: the field follows
    ASSERT_TRUE(context->save().ok());
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(draft(*manager, 0), "Later");
}

TEST_F(ManageFoldersTest, ReorderingRewritesOnlyFoldersOffTheirPosition)
{
    addFolder("B", 1);
    addFolder("C", 2);
    auto manager = open();
    // Takes row 2 to the front: Inbox, B, C becomes C, Inbox, B, and the orders are then numbered
    // 0, 1, 2.
    manager->moveFolder(2, 0);
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), (QStringList{"C:0", "Inbox:1", "B:2"}));

    // Modification times show whether a folder was written, even when its name and order come out
    // the same.
    const auto updatedTimes = [&] {
        ModelContext reader(context->container());
        QList<QDateTime> out;
        for (const auto& folder : Folder::live(reader))
            out << folder->updatedAt();
        return out;
    };
    const QList<QDateTime> before = updatedTimes();
    manager->moveFolder(1, 1);
    ASSERT_TRUE(settled(*manager));
    // The target is a gap counted before the row is taken out. For row 1, both gap 1 and gap 2
    // therefore leave it where it is.
    manager->moveFolder(1, 2); // dropped right after itself
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(updatedTimes(), before) << "no folder is written";

    addFolder("D", 5);
    manager->reload();
    ASSERT_TRUE(settled(*manager));
    // D does not move, but its order of 5 does not match its position, so the same kind of call
    // does write here and makes it 3.
    manager->moveFolder(3, 3);
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(stored(), (QStringList{"C:0", "Inbox:1", "B:2", "D:3"}));
}

TEST_F(ManageFoldersTest, TheLastFolderCannotBeDeletedAndDeletionNeedsAConfirmation)
{
    auto manager = open();
    EXPECT_FALSE(manager->canDelete());
    // Asking about the only folder must not even open the confirmation.
    manager->askDeletion(0);
    EXPECT_FALSE(manager->confirmingDeletion());

    // Added while the manager is open: after the reread there are two live folders, and deletion
    // becomes possible.
    auto work = addFolder("Work", 1);
    auto card = ClipCard::make("t", "in work", ClipType::text, work);
    card->setFolderID(work->id());
    context->insert(card);
    ASSERT_TRUE(context->save().ok());
    ASSERT_TRUE(settled(*manager));
    ASSERT_TRUE(manager->canDelete());
    const int row = rowOf(*manager, "Work");
    EXPECT_EQ(manager->data(manager->index(row), ManageFolders::ClipCountRole), 1);

    // Cancelling drops the request, so both folders remain and the next question starts afresh.
    manager->askDeletion(row);
    manager->cancelDeletion();
    EXPECT_EQ(stored().size(), 2);

    manager->askDeletion(row);
    manager->confirmDeletion();
    ASSERT_TRUE(waitUntil([&] { return manager->rowCount() == 1; }));
    EXPECT_EQ(stored(), QStringList{"Inbox:0"});
    EXPECT_FALSE(manager->saveFailed());
    ModelContext reader(context->container());
    FetchDescriptor<ClipCard> live;
    // Counts the cards without a deletion time, so a card that is merely marked as deleted counts
    // as gone too.
    live.predicate = CardKey::deletedAt.isNull();
    EXPECT_EQ(reader.fetchCount(live).value(), 0) << "the cards go with their folder";
}

TEST_F(ManageFoldersTest, AFolderGoneBeforeTheConfirmationDeletesNothing)
{
    auto work = addFolder("Work", 1);
    auto manager = open();
    manager->askDeletion(rowOf(*manager, "Work"));
    // The folder disappears between the question and the answer, as it could through a sync.
    work->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    manager->confirmDeletion();
    // This wait is meant to run out: for 300 ms no failure may appear, since a folder already gone
    // is not an error.
    EXPECT_FALSE(waitUntil([&] { return manager->saveFailed(); }, 300));
    EXPECT_EQ(stored(), QStringList{"Inbox:0"});
}

TEST_F(ManageFoldersTest, ADeletionWaitsForTheLeaseWithoutHoldingUpTheWindow)
{
    addFolder("Work", 1);
    auto manager = open();
    ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);
    // Cuts the time a save waits for the lease to 300 ms, so the failure comes soon. The child
    // keeps the lease for longer than that, and the 5000 ms wait below leaves ample room.
    ShortUserWritePatience patience(std::chrono::milliseconds(300));
    manager->askDeletion(rowOf(*manager, "Work"));
    manager->confirmDeletion();
    // Had confirmDeletion() waited on this thread, the failure would already be set when it
    // returned.
    EXPECT_FALSE(manager->saveFailed()) << "the call returns before the wait ends";
    ASSERT_TRUE(waitUntil([&] { return manager->saveFailed(); }, 5000));
    holder.reset();
    EXPECT_EQ(stored(), (QStringList{"Inbox:0", "Work:1"}));
}

// Each write of the manager, a folder's deletion with its cards above all, is saved on a
// thread of the pool through a connection of its own; the rows then show what is stored.
TEST_F(ManageFoldersTest, EveryWriteIsSavedOffTheGuiThread)
{
    auto work = addFolder("Work", 1);
    for (int i = 0; i < 50; ++i) {
        auto card = ClipCard::make("t", QStringLiteral("in work %1").arg(i), ClipType::text, work);
        card->setFolderID(work->id());
        context->insert(card);
    }
    ASSERT_TRUE(context->save().ok());
    auto manager = open();
    ASSERT_EQ(shown(*manager), "Inbox:0, Work:50, recents:50");

    struct Case {
        const char* what;
        std::function<void()> act;
        QStringList stored;
        std::string shown;
    };
    // The steps build on each other: each starts from the folders the one before it left, so their
    // order matters. For example, "reorder" moves the folder that "add" created from row 2 to the
    // front.
    const QList<Case> cases{
        {"add",
         [&] {
             manager->setNewName("New");
             manager->addFolder();
         },
         {"Inbox:0", "Work:1", "New:2"},
         "Inbox:0, Work:50, New:0, recents:50"},
        {"rename",
         [&] {
             manager->setDraft(0, "Renamed");
             manager->commitDraft(0);
         },
         {"Renamed:0", "Work:1", "New:2"},
         "Renamed:0, Work:50, New:0, recents:50"},
        {"reorder", [&] { manager->moveFolder(2, 0); },
         {"New:0", "Renamed:1", "Work:2"},
         "New:0, Renamed:0, Work:50, recents:50"},
        {"delete",
         [&] {
             // The row is looked up when the step runs, because the reorder has moved Work from
             // row 1 to row 2 by then.
             manager->askDeletion(rowOf(*manager, "Work"));
             manager->confirmDeletion();
         },
         {"New:0", "Renamed:1"},
         "New:0, Renamed:0, recents:0"},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.what);
        // Atomic because the slot may count on a pool thread while this thread reads.
        std::atomic<int> savesOnGui{0};
        std::atomic<int> savesApart{0};
        const QThread* gui = QThread::currentThread();
        const auto watching = QObject::connect(
            &SaveNotifications::instance(), &SaveNotifications::didSave, manager.get(),
            [&, gui](ModelContext*, const SavedChanges&) {
                ++(QThread::currentThread() == gui ? savesOnGui : savesApart);
            },
            Qt::DirectConnection);
        step.act();
        ASSERT_TRUE(settled(*manager));
        // The slot holds references to this round's counters, so it is disconnected before they go
        // out of scope.
        QObject::disconnect(watching);
        EXPECT_FALSE(manager->saveFailed());
        EXPECT_EQ(savesOnGui, 0);
        EXPECT_GT(savesApart, 0);
        EXPECT_EQ(stored(), step.stored);
        EXPECT_EQ(shown(*manager), step.shown);
    }
}

TEST_F(ManageFoldersTest, SmartFolderSwitchesWriteTheHiddenList)
{
    auto manager = open();
    EXPECT_TRUE(manager->recentsVisible());
    EXPECT_FALSE(manager->imagesVisible()) << "images are hidden by default";
    manager->setSmartFolderVisible("recents", false);
    // Hiding recents adds to the default instead of replacing it, so images stay in the list.
    EXPECT_EQ(suite.string("hiddenSmartFolders"), QStringLiteral("recents,images"));
    manager->setSmartFolderVisible("images", true);
    manager->setSmartFolderVisible("recents", true);
    EXPECT_EQ(suite.string("hiddenSmartFolders"), QString());
    EXPECT_TRUE(manager->imagesVisible());
}

TEST_F(ManageFoldersTest, AFailedSaveRaisesTheAlertAndPutsEverythingBack)
{
    addFolder("B", 1);
    auto manager = open();
    ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);
    // The lease stays with the child for all three attempts, and each save gives up after 300 ms.
    ShortUserWritePatience patience(std::chrono::milliseconds(300));

    manager->setNewName("New");
    manager->addFolder();
    ASSERT_TRUE(settled(*manager));
    EXPECT_TRUE(manager->saveFailed());
    EXPECT_EQ(manager->newName(), "New") << "the typed name stays";
    // Lowers the alert, so that the next check proves a new failure and not the old one.
    manager->dismissSaveFailure();

    manager->setDraft(0, "Renamed");
    manager->commitDraft(0);
    ASSERT_TRUE(settled(*manager));
    EXPECT_TRUE(manager->saveFailed());
    EXPECT_EQ(draft(*manager, 0), "Inbox") << "the field shows the old name again";
    manager->dismissSaveFailure();

    manager->moveFolder(1, 0);
    ASSERT_TRUE(settled(*manager));
    EXPECT_TRUE(manager->saveFailed());
    // Freed only after the third failure; the store must then hold the folders exactly as they
    // were at the start.
    holder.reset();
    EXPECT_EQ(stored(), (QStringList{"Inbox:0", "B:1"}));
    EXPECT_EQ(manager->rowCount(), 2);
}

TEST_F(ManageFoldersTest, ChangesWaitForTheLeaseWithoutHoldingUpTheWindowAndAllLand)
{
    auto manager = open();
    ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);
    // Both changes are made while the lease is taken. The patience is not shortened here, because
    // the saves must still be waiting when the lease is freed, not have failed.
    manager->setDraft(0, "Renamed");
    manager->commitDraft(0);
    manager->setNewName("New");
    manager->addFolder();
    EXPECT_TRUE(manager->isSaving()) << "the calls return before the wait ends";
    EXPECT_EQ(draft(*manager, 0), "Renamed") << "the field keeps what was typed meanwhile";
    // Reading does not need the write lease, so the store can be checked while the child holds it.
    // Neither change has landed yet.
    EXPECT_EQ(stored(), QStringList{"Inbox:0"});

    holder.reset();
    ASSERT_TRUE(settled(*manager));
    EXPECT_FALSE(manager->saveFailed());
    // The later add did not displace the rename: Inbox keeps order 0 under its new name, and New
    // follows at 1.
    EXPECT_EQ(stored(), (QStringList{"Renamed:0", "New:1"}));
    EXPECT_EQ(manager->newName(), QString());
}

// The folders and their counts are read where the window does not wait: while no thread of
// the pool is free, the GUI thread goes on turning and the rows stay as they were; once the
// read is in, they are as the store holds them, saves made meanwhile included.
TEST_F(ManageFoldersTest, FoldersAndCountsAreReadOffTheGuiThread)
{
    auto work = addFolder("Work", 1);
    // True once a zero timer has fired, which takes a turn of this thread's event loop. It shows
    // that the loop is not blocked, without waiting for the manager.
    const auto turned = [] {
        bool done = false;
        QTimer::singleShot(0, [&] { done = true; });
        return waitUntil([&] { return done; });
    };
    std::unique_ptr<ManageFolders> manager;
    {
        // The block limits how long the pool is occupied. The manager is built directly, since
        // open() would wait for a read that cannot start yet, and it is declared outside so that
        // it survives the block.
        PoolTakenUp pool;
        manager = std::make_unique<ManageFolders>(context->container(), &suite);
        ASSERT_TRUE(turned());
        EXPECT_EQ(manager->rowCount(), 0);
    }
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(shown(*manager), "Inbox:0, Work:0, recents:0");

    {
        PoolTakenUp pool;
        work->setName("Renamed"); // a sync pull in the main context
        ASSERT_TRUE(context->save().ok());
        auto card = ClipCard::make("t", "in work", ClipType::text, work);
        card->setFolderID(work->id());
        context->insert(card);
        ASSERT_TRUE(context->save().ok());
        ASSERT_TRUE(turned());
        // Two saves have gone in, a rename and a new card, yet the rows show neither until the
        // pool is free.
        EXPECT_EQ(shown(*manager), "Inbox:0, Work:0, recents:0");
    }
    ASSERT_TRUE(settled(*manager));
    EXPECT_EQ(shown(*manager), "Inbox:0, Renamed:1, recents:1");
}
