/*
 * A whole MenuBarPanel is driven over an in-memory library, clipboard, defaults and paste desktop.
 * A copy takes a ticket from the gate, fetches the content, writes the clipboard and hands the
 * ticket with a content check to onCopied; the tests disturb one of these steps and look at the
 * status, the clipboard and the hand-overs. The rest covers folder selection, the action mailbox,
 * drops and dragging cards into a new order. Much of this finishes in the event loop, so results
 * are awaited before they are judged.
 */
#include "MenuBarPanel.h"

#include "AutoPaste.h"
#include "AwaitTask.h"
#include "CardListModel.h"
#include "CardReorderController.h"
#include "ClipCard.h"
#include "ExtensionPreferences.h"
#include "FeatureAdoption.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "L10n.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryPasteboard.h"
#include "MenuBarDropHold.h"
#include "SmartFolder.h"
#include "SqliteConnection.h"
#include "UniformType.h"
#include "support/MemoryStore.h"

#include "../../../card-actions/tests/DiskStore.h"
#include "../../../card-actions/tests/MemoryLibrary.h"
#include "../../../card-actions/tests/ScriptedAssets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Keeps the event loop turning so that coroutines and timers can proceed. The condition is
// evaluated once more at the end, so one that came true in the last pass before the timeout still
// counts.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Runs a task of the panel to its end.
bool finish(QCoro::Task<> task)
{
    // run() hands back a value, which a task without a result does not have, so the task is
    // wrapped in one that returns true. It is passed as a parameter and not captured, which keeps
    // it in the coroutine's own frame. If run() yields no value, the result is false.
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    return run(wrapped(std::move(task))).value_or(false);
}

class Panel : public ::testing::Test, public MemoryLibrary {
protected:
    // The panel is a member and has already been built and shown when this body runs. It meets the
    // open session and the inbox as the app's folder only afterwards, so it has to look both up
    // when they are needed.
    Panel()
    {
        gate.beginSession();
        group.setString(ExtensionPreferences::appFolderKey,
                        inbox->id().toString(QUuid::WithoutBraces));
    }

    // Hand-overs and sync requests are only recorded here, not acted on. A test thus sees exactly
    // what the panel asked for, including the delay of each sync.
    std::unique_ptr<MenuBarPanel> makePanel()
    {
        MenuBarPanel::Callbacks callbacks;
        callbacks.onCopied = [this](MenuBarCopyGate::Ticket ticket,
                                    std::function<QCoro::Task<bool>()> stillHolds) {
            copied << ticket;
            // The parameter hides the member of the same name, hence the explicit this.
            this->stillHolds = std::move(stillHolds);
        };
        auto made = std::make_unique<MenuBarPanel>(
            MenuBarPanel::Services{context.get(), &assets, &board, nullptr, &autoPaste, nullptr,
                                   &group, &standard, [this](int delay) { syncRequests << delay; }},
            gate, hold, mailbox, std::move(callbacks));
        made->appeared();
        return made;
    }

    // The panel works from the permission state it last read. Consent and the setting have to be
    // in place before the refresh, or it would go on showing the mark.
    void allowPaste()
    {
        desktop.consent = true;
        autoPaste.setEnabled(true);
        panel->refreshAutoPaste();
    }

    // An image whose bytes arrive when the test opens `assets.gate`.
    std::shared_ptr<ClipCard> remoteImage()
    {
        // The card has a blob id but no bytes of its own, so copying it has to go through the
        // assets and wait at their gate.
        auto card = addCard(QString(), ClipType::image);
        card->setBlobID(QStringLiteral("blob-1"));
        EXPECT_TRUE(context->save().ok());
        assets.gate = std::make_shared<Gate>();
        return card;
    }

    std::optional<QString> clipboardText() const { return board.plainText(); }

    // The titles of the cards as the panel shows them, in order.
    QString shownTitles() const
    {
        const QAbstractItemModel* shown = panel->cardModel();
        // The role is looked up by its name, so the tests do not depend on the model's role
        // numbers.
        const int titleRole = shown->roleNames().key("title");
        QString out;
        for (int row = 0; row < shown->rowCount(); ++row)
            out += shown->index(row, 0).data(titleRole).toString();
        return out;
    }
    // Reads the library and not the panel's model. Comparing the two orders shows whether a drag
    // is still a preview or has been stored.
    QString storedTitles()
    {
        QString out;
        for (const auto& card : cardsIn(inbox))
            out += card->title();
        return out;
    }

    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    MemoryDefaultsSuite group;
    MemoryDefaultsSuite standard;
    MemoryAutoPaste desktop;
    AutoPaste autoPaste{desktop, standard};
    // Every change of the clipboard, by the panel or by a test, alters the version that tickets
    // are compared with.
    MenuBarCopyGate gate{[this] { return board.changeCount(); }};
    MenuBarDropHold hold;
    MenuBarPanelActions mailbox;
    QList<MenuBarCopyGate::Ticket> copied;
    std::function<QCoro::Task<bool>()> stillHolds;
    QList<int> syncRequests;
    // Declared last because makePanel() uses the members above. It is also destroyed first, while
    // what it refers to is still there.
    std::unique_ptr<MenuBarPanel> panel = makePanel();
};

TEST_F(Panel, ACopyWithoutPasteShowsTheMarkThenHandsOver)
{
    auto card = addCard("hello", ClipType::text);
    // The returned task may be dropped: the coroutine has started and goes on without it. The
    // clipboard is written before copy() returns, while the hand-over waits until the copied mark
    // has been shown.
    panel->copy(card);
    EXPECT_EQ(clipboardText(), "hello");
    EXPECT_EQ(panel->copiedID(), card->id());
    EXPECT_TRUE(copied.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !copied.isEmpty(); }));
    EXPECT_FALSE(panel->copiedID());
    // The ticket counts our own write: the controller's check passes.
    EXPECT_EQ(gate.check(copied.first(), MenuBarCopyGate::Stage::panelClose), std::nullopt);
    EXPECT_TRUE(card->lastUsedAt().has_value());
}

// With a paste to follow there is no mark to show, so the hand-over has happened by the time
// copy() returns and nothing is awaited.
TEST_F(Panel, ACopyThatWillBePastedHandsOverAtOnce)
{
    allowPaste();
    EXPECT_TRUE(panel->pastesDirectly());
    auto card = addCard("hello", ClipType::text);
    panel->copy(card);
    ASSERT_EQ(copied.size(), 1);
    EXPECT_FALSE(panel->copiedID());
}

// Two checks are told apart. The gate goes by the change count and rejects the ticket after any
// foreign write, while the handed-over function compares content and stays true as long as the
// same text is there.
TEST_F(Panel, AnotherManagerRepostingTheCardStillCountsAsTheCard)
{
    allowPaste();
    auto card = addCard("hello", ClipType::text);
    panel->copy(card);
    ASSERT_EQ(copied.size(), 1);
    ASSERT_TRUE(stillHolds);
    EXPECT_EQ(run(stillHolds()), true);

    // Another clipboard manager takes the clipboard over with the same text.
    const QByteArray sameText = board.items().first().data(TypeId::utf8PlainText).value();
    board.clearContents();
    PasteboardItem same;
    same.setData(TypeId::utf8PlainText, sameText);
    board.writeItems({same});
    EXPECT_NE(gate.check(copied.first(), MenuBarCopyGate::Stage::autoPaste), std::nullopt);
    EXPECT_EQ(run(stillHolds()), true);

    // Somebody copies something else.
    board.clearContents();
    PasteboardItem other;
    other.setData(TypeId::utf8PlainText, "other");
    board.writeItems({other});
    EXPECT_EQ(run(stillHolds()), false);
}

// Consent alone is not enough when events cannot be sent. The state is then needsReview, as
// opposed to notGranted without consent, and the panel does not promise a direct paste.
TEST_F(Panel, ConsentWithoutXTestNeitherPromisesNorSkipsThePaste)
{
    // One permission state for the hint, the mark and the paste.
    desktop.consent = true;
    desktop.eventsPossible = false;
    autoPaste.setEnabled(true);
    panel->refreshAutoPaste();
    EXPECT_FALSE(panel->pastesDirectly());
    EXPECT_EQ(panel->notice(), "permission");
    EXPECT_EQ(panel->permissionName(), "needsReview");
}

// A switched-off setting is named before a missing permission. Each step removes one obstacle and
// refreshes: first "disabled", then "permission", then no notice.
TEST_F(Panel, TheNoticeNamesWhatIsMissing)
{
    EXPECT_EQ(panel->notice(), "disabled");
    autoPaste.setEnabled(true);
    panel->refreshAutoPaste();
    EXPECT_EQ(panel->notice(), "permission");
    EXPECT_EQ(panel->permissionName(), "notGranted");
    desktop.consent = true;
    panel->refreshAutoPaste();
    EXPECT_EQ(panel->notice(), "");
}

// The second copy() makes the first ticket stale. Being overtaken by one's own later choice is
// silent, so the status stays empty and there is one hand-over.
TEST_F(Panel, TheSecondChoiceWinsOverAFirstStillLoading)
{
    auto remote = remoteImage();
    assets.arrivingBytes = QByteArray("not really a png");
    panel->copy(remote);
    assets.gate.reset();
    auto text = addCard("second", ClipType::text);
    panel->copy(text);
    ASSERT_TRUE(waitFor([&] { return !copied.isEmpty(); }));
    EXPECT_EQ(clipboardText(), "second");
    EXPECT_EQ(panel->status(), QString());
    EXPECT_EQ(copied.size(), 1);
}

TEST_F(Panel, SomebodyElsesCopyMeanwhileWinsAndSaysSo)
{
    // The test keeps its own reference to the gate, so it can let the bytes arrive at the moment
    // it chooses.
    auto remote = remoteImage();
    auto arrival = assets.gate;
    assets.arrivingBytes = QByteArray("bytes");
    panel->copy(remote);
    // Changes the clipboard while the image is still loading. When the bytes arrive the ticket's
    // version no longer matches, and the newer contents are left alone.
    board.clearContents();
    arrival->open();
    ASSERT_TRUE(waitFor([&] { return !panel->status().isEmpty(); }));
    EXPECT_EQ(panel->status(), l10n::text("toast.copyOvertaken"));
    EXPECT_TRUE(copied.isEmpty());
}

// Pasting is allowed, so a successful copy would be handed over at once. A refused write ends in
// the failure message instead, and the card is not marked as used.
TEST_F(Panel, AClipboardThatRefusesTheWriteSaysSoAndNothingIsHandedOver)
{
    allowPaste();
    board.refuseWrites = true;
    auto card = addCard("hello", ClipType::text);
    panel->copy(card);
    ASSERT_TRUE(waitFor([&] { return !panel->status().isEmpty(); }));
    EXPECT_EQ(panel->status(), l10n::text("toast.copyFailed"));
    EXPECT_TRUE(copied.isEmpty()) << "a copy that failed is never pasted";
    EXPECT_FALSE(card->lastUsedAt().has_value());
}

// A card of many megabytes on disk, chosen by id as a click or a digit chooses it: its
// body is read and made ready on the thread pool (the test programs' guard fails this test
// on a read of it here), the clipboard gets all of it, and the paste is handed over only
// then, with what it must find on the clipboard.
TEST(PanelOnDisk, ALargeCardIsCopiedWholeOffTheGuiThreadBeforeThePaste)
{
    DiskStore store;
    const QString body(20 * 1024 * 1024, QLatin1Char('x'));
    QUuid id;
    {
        // The card lives only in this block and its id alone is carried out, so the test itself
        // keeps no loaded card for the panel to reuse.
        auto card = ClipCard::make(QString(), body, ClipType::text, store.inbox);
        card->setFolderID(store.inbox->id());
        store.context->insert(card);
        // Saving this much text is a long statement on this thread. The exemption ends with the
        // block, before the panel is built.
        const GuiThreadGuard::AllowLongStatements filling;
        ASSERT_TRUE(store.context->save().ok());
        id = card->id();
    }
    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    MemoryDefaultsSuite group;
    MemoryDefaultsSuite standard;
    group.setString(ExtensionPreferences::appFolderKey,
                    store.inbox->id().toString(QUuid::WithoutBraces));
    MemoryAutoPaste desktop;
    desktop.consent = true;
    AutoPaste autoPaste{desktop, standard};
    autoPaste.setEnabled(true);
    MenuBarCopyGate gate{[&board] { return board.changeCount(); }};
    gate.beginSession();
    MenuBarDropHold hold;
    MenuBarPanelActions mailbox;
    std::function<QCoro::Task<bool>()> stillHolds;
    bool handedOver = false;
    MenuBarPanel::Callbacks callbacks;
    callbacks.onCopied = [&](MenuBarCopyGate::Ticket, std::function<QCoro::Task<bool>()> holds) {
        handedOver = true;
        stillHolds = std::move(holds);
    };
    MenuBarPanel panel(MenuBarPanel::Services{store.context.get(), &assets, &board, nullptr,
                                              &autoPaste, nullptr, &group, &standard, [](int) {}},
                       gate, hold, mailbox, std::move(callbacks));
    panel.appeared();
    panel.refreshAutoPaste();
    ASSERT_TRUE(panel.pastesDirectly());

    panel.copyCard(id.toString(QUuid::WithoutBraces));
    // Reading and preparing 20 MiB may take longer than the usual five seconds, so the limit is
    // raised to thirty.
    ASSERT_TRUE(waitFor([&] { return handedOver; }, 30000));
    const std::optional<QString> copied = board.plainText();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->size(), body.size());
    // The sizes are compared first and the texts only as a bool, so a mismatch does not print
    // megabytes of text.
    EXPECT_TRUE(*copied == body);
    ASSERT_TRUE(stillHolds);
    EXPECT_TRUE(run(stillHolds()).value_or(false));
}

// Pasting text that the folder already holds opens a question instead of adding a card, and
// pasting is disabled while it is open. Moving to another folder drops the question without an
// answer, so neither folder gains a card.
TEST_F(Panel, SwitchingFoldersDropsAnOpenDuplicateQuestion)
{
    addCard("said twice", ClipType::text);
    panel->selectFolder(inbox->id().toString());
    PasteboardItem again;
    again.setData(TypeId::utf8PlainText, "said twice");
    board.setExternalItems({again});
    QSignalSpy announced(panel.get(), &MenuBarPanel::announced);
    panel->pasteClipboard();
    ASSERT_TRUE(waitFor([&] { return panel->hasDuplicatePrompt(); }));
    EXPECT_TRUE(panel->isPasteDisabled());
    // The question is spoken, not only shown.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.first().first().toString().startsWith(
        l10n::text(QStringLiteral("paste.duplicate.title"))));
    // Choosing the folder already shown is no switch.
    panel->selectFolder(inbox->id().toString());
    EXPECT_TRUE(panel->hasDuplicatePrompt());
    auto work = addFolder("Work");
    panel->selectFolder(work->id().toString());
    EXPECT_FALSE(panel->hasDuplicatePrompt());
    EXPECT_FALSE(panel->isPasteDisabled());
    EXPECT_EQ(cardsIn(inbox).size(), 1);
    EXPECT_TRUE(cardsIn(work).isEmpty());
}

// The gate opens but no bytes were provided, so the load ends without content. That is reported as
// an image still loading, not as a failed copy.
TEST_F(Panel, ContentThatCannotBeHadShowsTheLoadingMessage)
{
    auto remote = remoteImage();
    auto arrival = assets.gate;
    panel->copy(remote);
    arrival->open();
    ASSERT_TRUE(waitFor([&] { return !panel->status().isEmpty(); }));
    EXPECT_EQ(panel->status(), l10n::text("toast.imageLoading"));
    EXPECT_TRUE(copied.isEmpty());
}

TEST_F(Panel, ACopyAfterThePanelClosedEndsSilently)
{
    auto remote = remoteImage();
    auto arrival = assets.gate;
    assets.arrivingBytes = QByteArray("bytes");
    // The task is kept so that the test can wait for its end. The checks below are all for things
    // that must not happen and would prove nothing while the copy was still under way.
    auto copying = panel->copy(remote);
    gate.setPanelShown(false);
    arrival->open();
    ASSERT_TRUE(finish(std::move(copying)));
    EXPECT_EQ(panel->status(), QString());
    EXPECT_TRUE(copied.isEmpty());
    EXPECT_FALSE(clipboardText());
}

// When its time is up, a toast clears the status only if its own text is still shown. The 20 ms
// timer therefore leaves "second" in place, and the 300 ms one removes it.
TEST_F(Panel, AToastStaysForItsTimeUnlessReplaced)
{
    auto first = panel->showStatus(QStringLiteral("first"), std::chrono::milliseconds(20));
    auto second = panel->showStatus(QStringLiteral("second"), std::chrono::milliseconds(300));
    ASSERT_TRUE(finish(std::move(first)));
    EXPECT_EQ(panel->status(), "second");
    ASSERT_TRUE(finish(std::move(second)));
    EXPECT_EQ(panel->status(), QString());

    // The same text twice: the first timer already clears it.
    auto once = panel->showStatus(QStringLiteral("same"), std::chrono::milliseconds(20));
    auto again = panel->showStatus(QStringLiteral("same"), std::chrono::seconds(30));
    ASSERT_TRUE(finish(std::move(once)));
    EXPECT_EQ(panel->status(), QString());
}

// The fallback to the inbox is worked out on reading. The stored selection is compared before and
// after to show that the missing folder's entry is left as it was.
TEST_F(Panel, AStoredFolderThatWentAwayFallsBackWithoutRewritingTheChoice)
{
    auto work = addFolder("Work");
    panel->selectFolder(work->id().toString());
    EXPECT_EQ(panel->resolvedID(), work->id());
    const auto stored = group.string(MenuBarPanel::selectionKey);
    context->remove(work);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(panel->resolvedID(), inbox->id());
    EXPECT_EQ(panel->title(), "Inbox");
    EXPECT_EQ(group.string(MenuBarPanel::selectionKey), stored);
}

// A folder save tells the header only when what it shows changed: its title, its symbol or
// the folder menu.
TEST_F(Panel, AFolderSaveAnnouncesTheSelectionOnlyWhenWhatItShowsChanged)
{
    QSignalSpy announced(panel.get(), &MenuBarPanel::selectionChanged);
    // The rows build on one another in a single library: the rename stays in force, and the last
    // row needs the folder made by the row before it.
    const struct {
        const char* name;
        std::function<void()> change;
        bool shows;
    } saves[] = {
        {"the shown folder marked for sync", [&] { inbox->setNeedsSync(!inbox->needsSync()); },
         false},
        {"a card added to the shown folder",
         [&] { context->insert(ClipCard::make("t", "c", ClipType::text, inbox)); }, false},
        {"the shown folder renamed", [&] { inbox->setName(QStringLiteral("Mail")); }, true},
        {"another folder made", [&] { context->insert(Folder::make(QStringLiteral("Work"), 1)); },
         true},
        {"the other folder marked for sync",
         [&] {
             for (const auto& folder : Folder::live(*context))
                 if (folder->id() != inbox->id())
                     folder->setNeedsSync(!folder->needsSync());
         },
         false},
    };
    // The store tells of a save before save() returns.
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        // Discards what earlier rows emitted, so the count below belongs to this save alone.
        announced.clear();
        save.change();
        ASSERT_TRUE(context->save().ok());
        EXPECT_EQ(announced.count(), save.shows ? 1 : 0);
    }
    EXPECT_EQ(panel->title(), "Mail");
    EXPECT_EQ(panel->folderMenu().size(), panel->switchTargetIDs().size());
}

// The mailbox is emptied from the event loop, so two actions sent in a row leave only the second
// to run. Slots are counted from 1: slot 3 is index 2 in the list of targets.
TEST_F(Panel, PendingActionsRunOnlyTheLastOne)
{
    addFolder("Work");
    addFolder("Home");
    const QList<QUuid> targets = panel->switchTargetIDs();
    ASSERT_GE(targets.size(), 3);
    mailbox.send(MenuBarPanelActions::Action::of(MenuBarPanelActions::Action::Kind::nextFolder));
    mailbox.send(MenuBarPanelActions::Action::selectFolder(3));
    ASSERT_TRUE(waitFor([&] { return !mailbox.pending(); }));
    EXPECT_EQ(panel->resolvedID(), targets.at(2));
    // Slots beyond the switcher change nothing.
    mailbox.send(MenuBarPanelActions::Action::selectFolder(0));
    mailbox.send(MenuBarPanelActions::Action::selectFolder(40));
    ASSERT_TRUE(waitFor([&] { return !mailbox.pending(); }));
    EXPECT_EQ(panel->resolvedID(), targets.at(2));
}

// One step back from the first folder leads to the last, and one step forward from there leads to
// the first again.
TEST_F(Panel, CyclingWrapsAroundTheSwitcher)
{
    addFolder("Work");
    const QList<QUuid> targets = panel->switchTargetIDs();
    panel->selectSlot(1);
    panel->cycleFolder(-1);
    EXPECT_EQ(panel->resolvedID(), targets.last());
    panel->cycleFolder(1);
    EXPECT_EQ(panel->resolvedID(), targets.first());
}

TEST_F(Panel, ADropBecomesACardOfTheShownFolderAndHoldsThePanel)
{
    auto dropped = std::make_shared<QMimeData>();
    dropped->setText(QStringLiteral("dropped words"));
    panel->acceptDrop(dropped);
    ASSERT_TRUE(waitFor([&] {
        const auto cards = cardsIn(inbox);
        return !cards.isEmpty() && cards.first()->content() == "dropped words";
    }));
    // No button is down, so what starts this hold is the drop that the panel has just recorded.
    EXPECT_EQ(hold.shouldHold(false), MenuBarDropHold::Decision::startHold);
}

// Three cards in the shown folder; `cards` holds them in their stored order.
class PanelReorder : public Panel {
protected:
    // The letters are not assumed to be stored in the order they were added. The tests therefore
    // name cards by their place in the stored list.
    PanelReorder()
    {
        for (const char* title : {"a", "b", "c"})
            addCard(QStringLiteral("body ") + title, ClipType::text, inbox,
                    QString::fromLatin1(title));
        cards = cardsIn(inbox);
    }

    // The titles of `cards` at these places, in this order.
    QString titles(std::initializer_list<int> places) const
    {
        QString out;
        for (const int place : places)
            out += cards.at(place)->title();
        return out;
    }

    QList<std::shared_ptr<ClipCard>> cards;
};

// The card at place 0 is dragged over the one at place 2, which gives 1, 2, 0. Until the drop this
// exists only in the panel's model, and the drop then stores the same order and asks for one sync.
TEST_F(PanelReorder, ADraggedCardLandsWhereThePreviewShowedIt)
{
    CardReorderController* reorder = panel->reorder();
    ASSERT_TRUE(reorder->isEnabled());
    ASSERT_EQ(shownTitles(), titles({0, 1, 2}));
    auto drag = reorder->beginDrag(cards[0]->id());
    ASSERT_TRUE(drag);
    reorder->enteredCard(cards[2]->id());
    EXPECT_EQ(shownTitles(), titles({1, 2, 0}));
    EXPECT_EQ(storedTitles(), titles({0, 1, 2})) << "nothing is stored before the drop";
    // A digit picks the card in the place shown.
    panel->copyRow(0, true);
    EXPECT_EQ(clipboardText(), cards[1]->content());

    EXPECT_TRUE(reorder->dropOnCard());
    reorder->endDrag();
    // Storing goes on after the drag has ended, so both orders are read only once it is finished.
    ASSERT_TRUE(waitFor([&] { return !reorder->isStoring(); }));
    EXPECT_EQ(storedTitles(), titles({1, 2, 0}));
    EXPECT_EQ(shownTitles(), titles({1, 2, 0}));
    EXPECT_EQ(syncRequests, QList<int>{1000});
    EXPECT_TRUE(FeatureAdoption::has(FeatureAdoption::Milestone::reorder, group));
}

// A smart folder can be shown but not rearranged: beginDrag() gives nothing there. Returning to an
// ordinary folder enables dragging again on the same controller.
TEST_F(PanelReorder, ASmartFolderKeepsItsOwnOrder)
{
    panel->selectFolder(smartFolderId(SmartFolder::recents).toString());
    ASSERT_TRUE(panel->hasScope());
    EXPECT_FALSE(panel->reorder()->isEnabled());
    EXPECT_FALSE(panel->reorder()->beginDrag(cards[0]->id()));
    panel->selectFolder(inbox->id().toString());
    EXPECT_TRUE(panel->reorder()->isEnabled());
}

TEST_F(PanelReorder, AFailedSaveSaysSoAndTheStoredOrderComesBack)
{
    // The trigger makes SQLite reject every update of a card, so the save fails in the database
    // itself. It is set up after the cards were inserted, and being temporary it lasts no longer
    // than the connection.
    ASSERT_TRUE(context->container()->connection().exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    CardReorderController* reorder = panel->reorder();
    auto drag = reorder->beginDrag(cards[2]->id());
    reorder->enteredCard(cards[0]->id());
    // The preview still moves, since nothing is written before the drop. After the failed save the
    // model has to go back from 2, 0, 1 to the stored 0, 1, 2, and no sync is requested.
    EXPECT_EQ(shownTitles(), titles({2, 0, 1}));
    reorder->dropOnCard();
    reorder->endDrag();
    ASSERT_TRUE(waitFor([&] { return !reorder->isStoring(); }));
    EXPECT_EQ(panel->status(), l10n::text(QStringLiteral("common.saveFailed")));
    EXPECT_EQ(shownTitles(), titles({0, 1, 2}));
    EXPECT_EQ(storedTitles(), titles({0, 1, 2}));
    EXPECT_TRUE(syncRequests.isEmpty());
}

// One row takes 128 and each further row adds 134, giving 262 and 396. An empty grid keeps the
// height of one row, and ten cards are no taller than three rows.
TEST(PanelGrid, HeightGrowsByRowsUpToThree)
{
    EXPECT_EQ(MenuBarPanel::gridHeight(0), 128);
    EXPECT_EQ(MenuBarPanel::gridHeight(2), 128);
    EXPECT_EQ(MenuBarPanel::gridHeight(4), 262);
    EXPECT_EQ(MenuBarPanel::gridHeight(7), 396);
    EXPECT_EQ(MenuBarPanel::gridHeight(10), 396);
}

} // namespace
