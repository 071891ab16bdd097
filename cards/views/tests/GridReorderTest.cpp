/*
 * Tests that dragging a card in the grid previews the new order, stores it and asks for a sync,
 * and that a failed save puts the old order back. The first fixture works on a library in memory
 * and covers the plain rules. The other two use a store on disk while a child process holds its
 * write lease, which shows what happens between a command and its save. There the tests start the
 * action, look at the state at once, then release the lease or let the wait run out, and compare
 * what is shown with what is stored.
 */
#include "GridReorder.h"
#include "CardGrid.h"
#include "FeatureAdoption.h"
#include "GridFixture.h"
#include "L10n.h"
#include "SaveNotifications.h"
#include "SqliteConnection.h"
#include "StoreLease.h"
#include "support/EventWaits.h"
#include "support/LeaseHolder.h"

#include "DiskStore.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// A folder grid of cards a, b, c with drag reordering over it.
class GridReorderTest : public ::testing::Test, public GridFixture {
protected:
    // The cards are added as c, b, a because each new one gets a smaller sort key: m999, m998,
    // m997. Prepending keeps the list in the same order as the grid, so cards[0] is "a" and
    // cards[2] is "c". The grid gets its environment and scope before the reorder is attached.
    GridReorderTest()
    {
        for (const char* title : {"c", "b", "a"})
            cards.prepend(addTitled(QString::fromLatin1(title), QStringLiteral("body")));
        grid.setEnvironment(environment.get());
        grid.setScope(CardScope::folder(inbox->id()));
        reorder.setGrid(&grid);
    }

    // Joins the titles of all rows into one string, so an order can be compared as "abc" or "bca".
    // The role number is found by its name, so it does not have to be known here.
    QString titles(const QAbstractItemModel* model) const
    {
        const int titleRole = model->roleNames().key("title");
        QString out;
        for (int row = 0; row < model->rowCount(); ++row)
            out += model->index(row, 0).data(titleRole).toString();
        return out;
    }

    QList<std::shared_ptr<ClipCard>> cards;
    CardGrid grid;
    // Holds a pointer to the grid, so it is declared after it and destroyed before it.
    GridReorder reorder;
};

} // namespace

TEST_F(GridReorderTest, ADropStoresThePreviewedOrderAndAsksForASync)
{
    // Checks the model's signals and indexes on every change during the test and aborts at the
    // first contradiction, so a wrong move in the preview stops right where it happens.
    QAbstractItemModelTester tester(reorder.cards(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    CardReorderController* controller = reorder.controller();
    ASSERT_TRUE(controller && controller->isEnabled());
    ASSERT_EQ(titles(reorder.cards()), QStringLiteral("abc"));

    auto mime = controller->beginDrag(cards[0]->id());
    ASSERT_TRUE(mime);
    // Entering "c" while dragging "a" moves "a" to the place of "c" and the others up by one: abc
    // becomes bca. Nothing is stored yet, which is why no sync has been asked for.
    controller->enteredCard(cards[2]->id());
    EXPECT_EQ(titles(reorder.cards()), QStringLiteral("bca")) << "the preview shows at once";
    EXPECT_TRUE(syncRequests.isEmpty());

    EXPECT_TRUE(controller->dropOnCard());
    controller->endDrag();
    // The drop returns before the order is saved, so the stored order and the sync request can be
    // checked only after storing has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }));
    EXPECT_EQ(titles(grid.cards()), QStringLiteral("bca"));
    EXPECT_EQ(titles(reorder.cards()), QStringLiteral("bca"));
    EXPECT_EQ(syncRequests.size(), 1);
    // The daily hints stop suggesting reordering once the user has done it.
    EXPECT_TRUE(FeatureAdoption::has(FeatureAdoption::Milestone::reorder));
}

TEST_F(GridReorderTest, SmartFoldersAndPickingTurnReorderingOff)
{
    EXPECT_TRUE(reorder.controller()->isEnabled());
    selection.toggle(cards[0]->id());
    ASSERT_TRUE(selection.isActive());
    EXPECT_FALSE(reorder.controller()->isEnabled());
    selection.end();
    EXPECT_TRUE(reorder.controller()->isEnabled());

    // A smart folder still has a controller, but a disabled one, and beginDrag then returns
    // nothing to drag.
    grid.setScope(CardScope::smart(SmartFolder::recents));
    ASSERT_TRUE(reorder.controller());
    EXPECT_FALSE(reorder.controller()->isEnabled());
    EXPECT_FALSE(reorder.controller()->beginDrag(cards[0]->id()));
}

TEST_F(GridReorderTest, AFailedSaveSaysSoAndLeavesTheOrder)
{
    // Makes SQLite abort any update of a card row, so the save of the new order fails. A temporary
    // trigger belongs to the connection that created it and is gone once that closes.
    ASSERT_TRUE(context->container()->connection().exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    CardReorderController* controller = reorder.controller();
    auto mime = controller->beginDrag(cards[2]->id());
    controller->enteredCard(cards[0]->id());
    controller->dropOnCard();
    controller->endDrag();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }));
    EXPECT_EQ(toast.messageText(), l10n::text(QStringLiteral("common.saveFailed")));
    EXPECT_EQ(titles(reorder.cards()), QStringLiteral("abc"));
    EXPECT_TRUE(syncRequests.isEmpty());
}

namespace {

// The same grid over a store on disk, whose "write" lease another process can hold.
class BusyStoreReorderTest : public ::testing::Test {
protected:
    // Sets the sort keys "a", "b" and "c" by hand, so titles, keys and expected order agree. The
    // reorder is attached only after the grid has finished loading, so that it starts from the
    // full list of three cards.
    BusyStoreReorderTest()
    {
        for (const char* key : {"a", "b", "c"}) {
            auto card = ClipCard::make(QString::fromLatin1(key), QStringLiteral("body"),
                                       ClipType::text, store.inbox);
            card->setFolderID(store.inbox->id());
            card->setSortKey(QString::fromLatin1(key));
            store.context->insert(card);
            cards.append(card);
        }
        EXPECT_TRUE(store.context->save().ok());
        grid.setEnvironment(services.environment.get());
        grid.setScope(CardScope::folder(store.inbox->id()));
        EXPECT_TRUE(waitUntil([this] { return !grid.isLoading(); }));
        reorder.setGrid(&grid);
    }

    // Reads the order from the store rather than from the grid. Next to shown() this tells a
    // preview from an order that was really saved.
    QString stored() const
    {
        QString order;
        for (const auto& card : store.storedCards())
            order += card->title();
        return order;
    }
    QString shown() const
    {
        const int titleRole = reorder.cards()->roleNames().key("title");
        QString order;
        for (int row = 0; row < reorder.cards()->rowCount(); ++row)
            order += reorder.cards()->index(row, 0).data(titleRole).toString();
        return order;
    }
    // Drags the first card onto the last and drops it there.
    void dropFirstOnLast()
    {
        // Goes through the calls of a real drag in order: begin, enter, drop, end. A failed ASSERT
        // leaves only this helper, not the test that called it.
        CardReorderController* controller = reorder.controller();
        auto mime = controller->beginDrag(cards[0]->id());
        ASSERT_TRUE(mime);
        controller->enteredCard(cards[2]->id());
        EXPECT_TRUE(controller->dropOnCard());
        controller->endDrag();
    }

    DiskStore store;
    // Built from the store's context, so the store has to be declared before it.
    CardServicesFixture services{*store.context};
    QList<std::shared_ptr<ClipCard>> cards;
    CardGrid grid;
    GridReorder reorder;
};

} // namespace

TEST_F(BusyStoreReorderTest, ADropWaitsForTheStoreWithoutHoldingUpTheWindow)
{
    // The child process holds the lease until holder is reset, so everything before that line runs
    // against a busy store.
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    dropFirstOnLast();
    CardReorderController* controller = reorder.controller();
    EXPECT_TRUE(controller->isStoring()) << "the drop came back while the store was busy";
    EXPECT_EQ(shown(), QStringLiteral("bca")) << "the preview stays while the order waits";
    EXPECT_EQ(stored(), QStringLiteral("abc"));
    // With one order still waiting, a second drag is turned down, so two orders cannot be under
    // way at the same time.
    EXPECT_FALSE(controller->beginDrag(cards[1]->id())) << "no new drag before it is stored";

    holder.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }, 5000));
    EXPECT_EQ(stored(), QStringLiteral("bca"));
    EXPECT_EQ(shown(), QStringLiteral("bca"));
    EXPECT_EQ(services.syncRequests.size(), 1);
}

// The order is saved apart from the window's thread, and the grid goes from the preview
// straight to the stored order: it never shows the old order on the way.
TEST_F(BusyStoreReorderTest, ADropIsSavedOffTheWindowAndTheDroppedOrderStaysShown)
{
    CardReorderController* controller = reorder.controller();
    QList<QThread*> savedOn;
    // Connected without a receiver object, so the lambda runs directly on the thread that emits
    // the signal. That is what makes the current thread inside it the one that saved.
    const auto connection = QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave,
        [&](ModelContext*, const SavedChanges&) { savedOn.append(QThread::currentThread()); });
    QStringList seen;
    // Notes the shown order at the very moment storing ends, when a fall back to the old order
    // could otherwise pass unseen between two polls of the wait below.
    QObject::connect(controller, &CardReorderController::storingFinished,
                     [&] { seen.append(shown()); });

    dropFirstOnLast();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        seen.append(shown());
        return !controller->isStoring();
    }));
    // The notifier is a shared instance, while the lambda refers to a local list, so the
    // connection is cut before that list goes away.
    QObject::disconnect(connection);
    seen.append(shown());
    // Every order noted before, during and after the save must differ from "abc"; a single glimpse
    // of the old order is enough to fail.
    EXPECT_EQ(seen.filter(QStringLiteral("abc")), QStringList()) << seen.join(' ').toStdString();
    EXPECT_EQ(stored(), QStringLiteral("bca"));
    ASSERT_FALSE(savedOn.isEmpty());
    for (QThread* thread : std::as_const(savedOn))
        EXPECT_NE(thread, QThread::currentThread()) << "the order was saved on the window's thread";
    EXPECT_EQ(services.syncRequests.size(), 1);
}

TEST_F(BusyStoreReorderTest, AStoreBusyForLongerThanTheWaitSaysSoAndPutsTheCardBack)
{
    // Shortens the wait for the lease to 200 ms. The holder is never reset in this test, so the
    // wait is bound to run out, well within the five seconds allowed below.
    ShortUserWritePatience patience(std::chrono::milliseconds(200));
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    dropFirstOnLast();
    CardReorderController* controller = reorder.controller();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }, 5000));
    EXPECT_EQ(services.toast.messageText(), l10n::text(QStringLiteral("common.saveFailed")));
    EXPECT_EQ(shown(), QStringLiteral("abc"));
    EXPECT_EQ(stored(), QStringLiteral("abc"));
    EXPECT_TRUE(services.syncRequests.isEmpty());
}

namespace {

// One card command of the grid, run while another process holds the store's "write" lease.
struct BusyCommand {
    const char* name;
    // A plain function pointer, so the commands are lambdas without captures and get all they need
    // as arguments. The fixture passes its "Work" folder as the other one, and commands without a
    // destination ignore it.
    void (*start)(CardGrid& grid, const ClipCard& card, const Folder& other);
    // What the store holds once the command went through: one line a live card.
    QStringList done;
};

// A store on disk with a rich-text card "a" in the inbox and an empty folder "Work".
class BusyStoreCommandTest : public ::testing::TestWithParam<BusyCommand> {
protected:
    // Folder and card are saved before the grid is set up, so the later checks for unsaved changes
    // see only what the command itself did.
    BusyStoreCommandTest()
    {
        store.context->insert(work);
        card = ClipCard::make(QStringLiteral("a"), QStringLiteral("<b>bold</b>"),
                              ClipType::richText, store.inbox);
        card->setFolderID(store.inbox->id());
        store.context->insert(card);
        EXPECT_TRUE(store.context->save().ok());
        grid.setEnvironment(services.environment.get());
        grid.setScope(CardScope::folder(store.inbox->id()));
    }

    // Each live card in the store as "folder/title type used".
    QStringList stored() const
    {
        QStringList lines;
        for (const auto& each : store.storedCards()) {
            const QString folder = each->folderID() == work->id() ? "Work" : "Inbox";
            // The first arg call fills in folder and title together, so a percent sign in a title
            // is not taken for a placeholder. A card that was copied ends in " used", while one
            // without a last use has nothing after its type.
            lines.append(QStringLiteral("%1/%2 %3%4")
                             .arg(folder, each->title())
                             .arg(int(each->type()))
                             .arg(each->lastUsedAt() ? " used" : ""));
        }
        // Sorting makes the comparison independent of the order in which the store returns its
        // cards.
        lines.sort();
        return lines;
    }

    DiskStore store;
    CardServicesFixture services{*store.context};
    std::shared_ptr<Folder> work = Folder::make("Work", 1);
    std::shared_ptr<ClipCard> card;
    CardGrid grid;
};

// The line for the card as the fixture saved it: in the inbox, rich text and never used. It also
// appears in the result of copying to a folder, where the source card must stay as it is.
const QString untouched = QStringLiteral("Inbox/a %1").arg(int(ClipType::richText));

} // namespace

// The command comes back at once while the lease is held elsewhere, changes nothing yet,
// and goes through once the lease is let go.
TEST_P(BusyStoreCommandTest, WaitsForTheStoreWithoutHoldingUpTheWindow)
{
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    GetParam().start(grid, *card, *work);
    EXPECT_EQ(stored(), QStringList{untouched}) << "the command returned while the store was busy";
    // Another message may be showing; it is only the one about a failed save that must not appear
    // while the command is still waiting.
    EXPECT_FALSE(services.toast.isShown() &&
                 services.toast.messageText() == l10n::text("common.saveFailed"));

    holder.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == GetParam().done; }, 10000))
        << stored().join(", ").toStdString();
}

// A store that stays busy past the wait: the card is as it was, and a command that
// changes it says it could not save.
TEST_P(BusyStoreCommandTest, AStoreThatStaysBusyKeepsTheCardAndSaysSo)
{
    ShortUserWritePatience patience(std::chrono::milliseconds(200));
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    GetParam().start(grid, *card, *work);
    // A copy has its result on the pasteboard and not in the store, so there is no failure message
    // to wait for. The other commands are finished once the message shows.
    if (std::string(GetParam().name) == "Copy") {
        // Nothing of the user's is at stake: the copy is made at once, whether or not its
        // use can be recorded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !services.board.items().isEmpty(); }, 10000));
    } else {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return services.toast.isShown() &&
                       services.toast.messageText() == l10n::text("common.saveFailed");
            },
            10000));
    }
    EXPECT_EQ(stored(), QStringList{untouched});
    // The store alone is not enough here: a change left in the context would go out with the next
    // save. The checks after this one look at the card object itself, which a failed delete or
    // conversion must have left as it was.
    EXPECT_FALSE(store.context->hasChanges());
    EXPECT_FALSE(card->deletedAt());
    EXPECT_EQ(card->type(), ClipType::richText);
}

// Each command runs through both tests above. Its name becomes the end of the test name, so it has
// to be unique and free of spaces, and it also picks the copy branch. Results with more than one
// line are listed in sorted order, as stored() returns them: "Inbox/a" before "Work/a".
INSTANTIATE_TEST_SUITE_P(
    Commands, BusyStoreCommandTest,
    ::testing::Values(
        BusyCommand{"Copy",
                    [](CardGrid& grid, const ClipCard& card, const Folder&) {
                        grid.tap(card.id(), Qt::NoModifier);
                    },
                    {QStringLiteral("Inbox/a %1 used").arg(int(ClipType::richText))}},
        BusyCommand{"CopyToFolder",
                    [](CardGrid& grid, const ClipCard& card, const Folder& other) {
                        grid.copyTo(card.id(), other.id());
                    },
                    {untouched, QStringLiteral("Work/a %1").arg(int(ClipType::richText))}},
        BusyCommand{"Move",
                    [](CardGrid& grid, const ClipCard& card, const Folder& other) {
                        grid.moveTo(card.id(), other.id());
                    },
                    {QStringLiteral("Work/a %1").arg(int(ClipType::richText))}},
        BusyCommand{"ConvertToPlainText",
                    [](CardGrid& grid, const ClipCard& card, const Folder&) {
                        grid.convertToPlainText(card.id());
                    },
                    {QStringLiteral("Inbox/a %1").arg(int(ClipType::text))}},
        BusyCommand{"Delete",
                    [](CardGrid& grid, const ClipCard& card, const Folder&) {
                        // The expected list is empty because stored() lists live cards only, and
                        // the single card is then deleted.
                        grid.deleteCard(card.id());
                    },
                    {}}),
    [](const ::testing::TestParamInfo<BusyCommand>& info) { return std::string(info.param.name); });
