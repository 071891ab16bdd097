/*
 * Runs copy and move on a set of picked cards and checks the clipboard, the folders, the toast and
 * whether the pick survives. A copy waits for contents that are still to be downloaded, then looks
 * again at the pick, the cards and the clipboard before it writes. The in-memory fixture holds the
 * loads at a gate, so a test can change one of these during the wait. The on-disk fixtures add a
 * child process that holds the store's write lease, to show what waits for the store and what
 * stays off the GUI thread.
 */
#include "SelectionActions.h"

#include "CardSelection.h"
#include "ClipCard.h"
#include "ClipboardService.h"
#include "FeatureAdoption.h"
#include "Folder.h"
#include "L10n.h"
#include "support/MemoryStore.h"

#include "MemoryLibrary.h"
#include "MemoryPasteboard.h"
#include "ScriptedAssets.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "ToastCenter.h"
#include "UniformType.h"
#include "support/EventWaits.h"
#include "support/FakeSync.h"

#include "CardCopyOut.h"
#include "DiskStore.h"
#include "GuiThreadGuard.h"
#include "StoreLease.h"
#include "support/LeaseHolder.h"
#include "support/SaveThreads.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Tone = ToastCenter::Tone;

namespace {

class SelectionActionsTest : public ::testing::Test, public MemoryLibrary {
protected:
    std::shared_ptr<ClipCard> text(const QString& content)
    {
        return addCard(content, ClipType::text, inbox, QString());
    }
    // A card whose content is still on the server.
    std::shared_ptr<ClipCard> remote(ClipType type)
    {
        auto card = addCard(QString(), type, inbox, QString());
        // The empty content together with a blob ID makes this a card whose bytes the copy has to
        // load first.
        card->setBlobID(QStringLiteral("blob-") + card->id().toString());
        EXPECT_TRUE(context->save().ok());
        return card;
    }
    void pick(std::initializer_list<std::shared_ptr<ClipCard>> cards)
    {
        // The order of the arguments becomes the pick order. This is a toggle, so naming a card
        // twice would unpick it.
        for (const auto& card : cards)
            selection.toggle(card->id());
    }
    // Holds every content load until the test opens the gate.
    std::shared_ptr<Gate> holdLoads()
    {
        // Call this before copy, so that the gate is in place when the loads start.
        assets.gate = std::make_shared<Gate>();
        return assets.gate;
    }
    // Text "A" and an image picked in that order, the copy started, the image's load held.
    std::shared_ptr<Gate> startCopyWithTheImageHeld()
    {
        textA = text("A");
        pick({textA, remote(ClipType::image)});
        auto gate = holdLoads();
        // These are the bytes the load yields once the gate opens. A test that leaves them unset
        // gets a failed download instead.
        assets.arrivingBytes = smallPng();
        actions.copy();
        return gate;
    }
    std::optional<QString> plainTextOf(int item) const
    {
        // A missing item and an item without plain text both give nullopt, so a comparison with a
        // string fails in either case and at() is not called out of range.
        if (item >= board.items().size())
            return std::nullopt;
        const auto bytes = board.items().at(item).data(TypeId::utf8PlainText);
        return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
    }
    bool toastIs(const QString& text, Tone tone) const
    {
        return toast.message() == text && toast.tone() == tone;
    }
    void deleteCard(const std::shared_ptr<ClipCard>& card)
    {
        // A deletion is a time set on the card, not a removal, so the selection can still hold the
        // ID of a deleted card.
        card->setDeletedAt(QDateTime::currentDateTimeUtc());
        ASSERT_TRUE(context->save().ok());
    }

    std::shared_ptr<ClipCard> textA;
    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    ToastCenter toast;
    CardSelection selection{&toast};
    FakeSyncEngine engine;
    // Counts the calls of the writer, so a test can tell that no write was tried, not just that
    // the clipboard looks unchanged.
    int writes = 0;
    // Declared last because its services refer to the members above, which must be built before it
    // and destroyed after it. The change count is read from the board at each call, so a copy can
    // notice a write that happened while it waited.
    SelectionActions actions{SelectionActions::Services{
        *context, assets, toast, selection, [this] { return board.changeCount(); },
        [this](const QList<PasteboardWriter::Item>& items) {
            ++writes;
            return ClipboardService::writeItems(items, board);
        },
        &engine}};
};

} // namespace

TEST_F(SelectionActionsTest, CopyWithNothingPickedDoesNothing)
{
    actions.copy();
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(toast.isShown());
}

TEST_F(SelectionActionsTest, TextsAreCopiedAsOneItemInPickOrder)
{
    auto a = text("A");
    auto b = text("B");
    auto c = text("C");
    pick({b, a, c});
    actions.copy();
    // The copy may go on after the call returns, so the toast is taken as the sign that it has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return toast.isShown(); }));
    ASSERT_EQ(board.items().size(), 1);
    // The pick order b, a, c decides, not the order in which the cards were made. Three texts
    // become one item joined by line feeds, while the toast counts the three cards.
    EXPECT_EQ(plainTextOf(0), QStringLiteral("B\nA\nC"));
    EXPECT_TRUE(toastIs(l10n::tr("toast.selectionCopied %lld", qint64(3)), Tone::Done));
    EXPECT_FALSE(selection.isActive());
    EXPECT_TRUE(b->lastUsedAt().has_value());
}

TEST_F(SelectionActionsTest, AnImagePickedSecondIsAnItemOfItsOwnAfterTheTexts)
{
    auto b = text("B");
    auto image = remote(ClipType::image);
    auto c = text("C");
    pick({b, image, c});
    auto gate = holdLoads();
    assets.arrivingBytes = smallPng();
    actions.copy();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return toast.isShown(); }));
    // The image stands between the texts in the pick, yet B and C are still joined: the texts
    // share the first item and the image follows. The toast counts 3 cards, not 2 items.
    ASSERT_EQ(board.items().size(), 2);
    EXPECT_EQ(plainTextOf(0), QStringLiteral("B\nC"));
    EXPECT_TRUE(board.items().at(1).hasType(TypeId::png));
    EXPECT_TRUE(toastIs(l10n::tr("toast.selectionCopied %lld", qint64(3)), Tone::Done));
}

TEST_F(SelectionActionsTest, ACardThatCannotBeDownloadedDoesNotStopTheOthers)
{
    auto here = text("here");
    auto away = remote(ClipType::text);
    pick({away, here});
    auto gate = holdLoads(); // no text arrives: the download fails
    actions.copy();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return toast.isShown(); }));
    // The failing card is first in the pick, so a copy that stopped at the first failure would
    // leave nothing here. One copied card is enough to end the selection, although the toast has
    // the Problem tone.
    EXPECT_EQ(plainTextOf(0), QStringLiteral("here"));
    EXPECT_TRUE(toastIs(l10n::tr("toast.selectionCopiedPending %lld", qint64(1)), Tone::Problem));
    EXPECT_FALSE(selection.isActive());
}

TEST_F(SelectionActionsTest, NothingAtHandWritesNothingAndKeepsThePick)
{
    auto away = remote(ClipType::text);
    pick({away});
    auto gate = holdLoads();
    actions.copy();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return toast.isShown(); }));
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(toastIs(l10n::text("toast.textDownloading"), Tone::Problem));
    // With nothing copied at all the pick stays, so the user can try again without picking anew.
    EXPECT_TRUE(selection.isActive());
    EXPECT_EQ(selection.count(), 1);
}

TEST_F(SelectionActionsTest, PicksDeletedMeanwhileEndTheCopyButNotTheMove)
{
    auto a = text("A");
    pick({a});
    deleteCard(a);
    auto work = addFolder("Work");
    // The move has to come first, because the copy below ends the selection. On the same dead
    // pick, move does nothing and keeps it, while copy reports the missing card and clears it.
    actions.move(work);
    EXPECT_FALSE(toast.isShown());
    EXPECT_TRUE(selection.isActive());

    actions.copy();
    EXPECT_TRUE(toastIs(l10n::text("toast.cardMissing"), Tone::Problem));
    EXPECT_FALSE(selection.isActive());
    EXPECT_EQ(writes, 0);
}

TEST_F(SelectionActionsTest, ACardDeletedDuringTheWaitIsLeftOut)
{
    auto gate = startCopyWithTheImageHeld();
    // The text was at hand when the copy began, so its absence shows that the cards are checked
    // again after the wait. One of two picks is left, and the toast counts 1.
    deleteCard(textA);
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return toast.isShown(); }));
    ASSERT_EQ(board.items().size(), 1);
    EXPECT_TRUE(board.items().at(0).hasType(TypeId::png));
    EXPECT_TRUE(toastIs(l10n::tr("toast.selectionCopied %lld", qint64(1)), Tone::Done));
}

TEST_F(SelectionActionsTest, AChangedPickAbandonsTheCopySilently)
{
    auto gate = startCopyWithTheImageHeld();
    // The pick now holds three cards where the copy began with two, so its result would no longer
    // match what is picked.
    selection.toggle(text("other")->id());
    gate->open();
    // The copy finishes within the next turns of the event loop; give it the chance.
    EXPECT_FALSE(waitUntil([&] { return toast.isShown() || writes > 0; }, 300));
    EXPECT_TRUE(selection.isActive());
}

TEST_F(SelectionActionsTest, ACopyElsewhereDuringTheWaitWins)
{
    auto gate = startCopyWithTheImageHeld();
    PasteboardItem theirs;
    theirs.setData(TypeId::utf8PlainText, "theirs");
    // Plays a copy made in another program during the wait. Writing after it would replace the
    // user's newer clipboard content, so the copy gives way and keeps the pick.
    board.setExternalItems({theirs});
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return toast.isShown(); }));
    EXPECT_TRUE(toastIs(l10n::text("toast.copyOvertaken"), Tone::Problem));
    EXPECT_EQ(plainTextOf(0), QStringLiteral("theirs"));
    EXPECT_TRUE(selection.isActive());
}

TEST_F(SelectionActionsTest, AMoveRequestsOneSyncAndRecordsTheMilestone)
{
    auto a = text("A");
    auto b = text("B");
    // The name holds characters that have a meaning in markup, to show that the toast gets it
    // unescaped and unchanged.
    auto work = addFolder("R&D <b>");
    pick({b, a});
    actions.move(work);
    ASSERT_TRUE(waitUntil([&] { return toast.isShown(); }));
    EXPECT_EQ(cardsIn(work), (QList<std::shared_ptr<ClipCard>>{b, a}));
    // The list has one entry for two moved cards: the sync is requested once for the whole move,
    // not once for each card.
    EXPECT_EQ(engine.requested, QList<double>{1.0});
    EXPECT_TRUE(FeatureAdoption::has(FeatureAdoption::Milestone::cardMove));
    EXPECT_TRUE(toastIs(l10n::tr("toast.movedTo %@", QStringLiteral("R&D <b>")), Tone::Done));
    EXPECT_FALSE(selection.isActive());
}

TEST_F(SelectionActionsTest, AMoveToAFolderGoneMeanwhileChangesNothing)
{
    auto a = text("A");
    auto work = addFolder("Work");
    work->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    pick({a});
    // Both ways in are tried, the folder object held from before and its ID as text, since either
    // can outlive the folder.
    actions.move(work);
    actions.moveToFolder(work->id().toString(QUuid::WithoutBraces));
    EXPECT_EQ(a->folderID(), inbox->id());
    EXPECT_TRUE(engine.requested.isEmpty());
    EXPECT_FALSE(toast.isShown());
    EXPECT_TRUE(selection.isActive());
}

namespace {

// Picks on disk as the window holds them: bodies left in the store.
struct PicksOnDisk : DiskStore {
    PicksOnDisk()
    {
        for (const QString& body : {large, QStringLiteral("B")}) {
            auto card = ClipCard::make(QString(), body, ClipType::text, inbox);
            card->setFolderID(inbox->id());
            context->insert(card);
            ids.append(card->id());
        }
        // This save writes the large body on the GUI thread, which the guard would otherwise
        // object to.
        const GuiThreadGuard::AllowLongStatements filling;
        EXPECT_TRUE(context->save().ok());
    }

    bool usesStored() const
    {
        // A fresh reading context answers from the store and not from objects held in memory. The
        // result is true once all picked cards have a time of last use. A failed read counts as
        // not stored yet, so the caller can poll.
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return false;
        FetchDescriptor<ClipCard> used;
        used.predicate = CardKey::id.in(ids) && !CardKey::lastUsedAt.isNull();
        auto counted = (*reader)->fetchCount(used);
        return counted && *counted == ids.size();
    }

    // Twice the guard's limit for a large body, so that this text counts as large beyond doubt.
    static inline const QString large =
        QString(2 * GuiThreadGuard::largeBodyBytes, QLatin1Char('x'));
    // Holds the IDs in the order of insertion, the large card first. The tests pick in this order,
    // so the copied text ends with "B".
    QList<QUuid> ids;
    // The window's own context, which has read none of the cards.
    std::unique_ptr<ModelContext> window = std::make_unique<ModelContext>(context->container());
    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    ToastCenter toast;
    CardSelection selection{&toast};
    // Works on the window's context and not on the one that wrote the cards, whose objects already
    // have the bodies in memory.
    SelectionActions actions{SelectionActions::Services{
        *window, assets, toast, selection, [this] { return board.changeCount(); },
        [this](const QList<PasteboardWriter::Item>& items) {
            return ClipboardService::writeItems(items, board);
        }}};
};

} // namespace

// A pick of many megabytes is read and made into the clipboard's item on the thread pool
// (the test programs' guard fails this test on a read of it here). Another process holding
// the store costs the copy nothing: the clipboard gets it at once, and the uses are
// recorded once the store is free.
TEST(SelectionActionsOnDisk, LargePicksAreCopiedOffTheGuiThreadWhileTheStoreIsBusy)
{
    PicksOnDisk store;
    // Taken after the fixture has saved its cards, or that save would itself have to wait for the
    // lease.
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    for (const QUuid& id : store.ids)
        store.selection.toggle(id);

    store.actions.copy();
    ASSERT_TRUE(waitUntil([&] { return store.toast.isShown(); }));
    EXPECT_EQ(store.toast.message(), l10n::tr("toast.selectionCopied %lld", qint64(2)));
    EXPECT_EQ(store.toast.tone(), Tone::Done);
    const std::optional<QString> copied = store.board.plainText();
    ASSERT_TRUE(copied.has_value());
    // Compared inside EXPECT_TRUE so that a failure does not print the whole of the large text.
    EXPECT_TRUE(*copied == PicksOnDisk::large + QStringLiteral("\nB"));
    EXPECT_FALSE(store.selection.isActive());
    EXPECT_FALSE(store.usesStored()) << "recorded while the lease was held elsewhere";

    holder.reset();
    EXPECT_TRUE(waitUntil([&] { return store.usesStored(); }));
}

namespace {

// Picks on disk to move into "Work", with the threads their saves ran on.
struct MoveOnDisk : PicksOnDisk {
    MoveOnDisk()
    {
        work = Folder::make(QStringLiteral("Work"), 1);
        context->insert(work);
        EXPECT_TRUE(context->save().ok());
        for (const QUuid& id : ids)
            selection.toggle(id);
    }

    // The folder each pick is in as the store holds it, in pick order.
    QList<std::optional<QUuid>> storedFolders() const
    {
        // Without a reader the list stays empty. A card that is not found, or that has no folder,
        // gives nullopt, so the other entries keep their places and still match the IDs.
        QList<std::optional<QUuid>> folders;
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return folders;
        for (const QUuid& id : ids) {
            FetchDescriptor<ClipCard> card;
            card.predicate = CardKey::id == id;
            // Leaves the body out of the fetch: this runs on the GUI thread, where reading the
            // large text would set off the guard.
            card.fetchOnly(CardKey::id, CardKey::folderID);
            auto found = (*reader)->fetch(card);
            folders.append(found && !found->isEmpty() ? found->first()->folderID() : std::nullopt);
        }
        return folders;
    }

    std::shared_ptr<Folder> work;
    SaveThreads saves{context.get()};
};

} // namespace

// The move waits for the store with the window live, and it and its save run on the pool.
TEST(SelectionActionsOnDisk, AMoveWaitsForTheStoreAndIsSavedOffTheGuiThread)
{
    MoveOnDisk store;
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    store.actions.moveToFolder(store.work->id().toString(QUuid::WithoutBraces));
    // Checked while the child still holds the lease, so the move cannot have been saved yet and no
    // success may be shown.
    EXPECT_FALSE(store.toast.isShown()) << "the call returns before the wait ends";
    holder.reset();

    ASSERT_TRUE(waitUntil([&] { return store.toast.isShown(); }));
    EXPECT_EQ(store.toast.message(), l10n::tr("toast.movedTo %@", QStringLiteral("Work")));
    EXPECT_EQ(store.toast.tone(), Tone::Done);
    EXPECT_FALSE(store.selection.isActive());
    const std::optional<QUuid> work = store.work->id();
    EXPECT_EQ(store.storedFolders(), (QList<std::optional<QUuid>>{work, work}));
    EXPECT_EQ(store.saves.onGuiThread(), 0);
}

// A store that stays busy past the user's patience: the cards stay where they were, the
// pick is kept for another try, and the user is told it was not saved.
TEST(SelectionActionsOnDisk, AMoveThatCannotGetTheStoreSaysSoAndMovesNothing)
{
    MoveOnDisk store;
    ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
    // Shortens the wait for the store to 50 ms for as long as this object lives. It must exist
    // before the move starts, and it makes the failure come quickly.
    ShortUserWritePatience patience(std::chrono::milliseconds(50));
    store.actions.moveToFolder(store.work->id().toString(QUuid::WithoutBraces));

    ASSERT_TRUE(waitUntil([&] { return store.toast.isShown(); }));
    EXPECT_EQ(store.toast.message(), l10n::text("common.saveFailed"));
    EXPECT_EQ(store.toast.tone(), Tone::Problem);
    EXPECT_TRUE(store.selection.isActive());
    holder.reset();
    const std::optional<QUuid> inbox = store.inbox->id();
    // Read from the store itself, so a move that had been saved for one card before the failure
    // would show up here.
    EXPECT_EQ(store.storedFolders(), (QList<std::optional<QUuid>>{inbox, inbox}));
}
