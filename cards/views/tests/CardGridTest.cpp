/*
 * Checks the card grid in three layers. Plain tests call the static rules for menus, taps, keys,
 * overlays and texts, and the thumbnail provider, without a grid. CardGridTest drives a whole grid
 * over its fixture's store and looks at the effects: the clipboard board, the toast, the selection
 * and the list of sync requests. GridOnDisk runs changes, shares and scope switches over a store
 * on disk, where reads and writes leave the GUI thread, so those tests wait for a condition
 * instead of checking straight after the call.
 */
#include "AwaitTask.h"
#include "CardGrid.h"
#include "CardCellModel.h"
#include "CardListModel.h"
#include "CardDeletion.h"
#include "CardThumbnailProvider.h"
#include "ClipStore.h"
#include "ClipCardMenuItems.h"
#include "ClipPreview.h"
#include "DiskStore.h"
#include "GridFixture.h"
#include "GuiThreadGuard.h"
#include "L10n.h"
#include "StoreLease.h"
#include "TestImages.h"
#include "UniformType.h"
#include "support/EventWaits.h"
#include "support/LeaseHolder.h"
#include "support/PoolTakenUp.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Action = ClipCardMenuItems::Action;
using Kind = CardCopyFeedback::Kind;

namespace {

// The fixture base is built before the grid member, so the environment and the inbox exist when
// the constructor hands them over. On the way out the grid goes first, while its services are
// still there.
class CardGridTest : public ::testing::Test, public GridFixture {
protected:
    CardGridTest()
    {
        grid.setEnvironment(environment.get());
        grid.setScope(CardScope::folder(inbox->id()));
    }
    // Reads through the model the views bind to, so the tests see pick, feedback and shortcut
    // roles as a cell does.
    QVariant cell(int row, int role) const { return grid.cards()->index(row, 0).data(role); }
    QStringList menuActions(const QUuid& id) const
    {
        QStringList actions;
        for (const QVariant& entry : grid.menuEntries(id))
            actions.append(entry.toMap().value("action").toString());
        return actions;
    }

    CardGrid grid;
};

// Keeps the dividers, so a comparison with an expected list also fixes the order and the grouping
// of the entries.
QList<Action> actionsOf(const ClipCardMenuItems::Card& card)
{
    QList<Action> actions;
    for (const auto& entry : ClipCardMenuItems::entries(card))
        actions.append(entry.action);
    return actions;
}

} // namespace

TEST(CardMenuEntries, EachCardTypeOffersItsEntries)
{
    constexpr Action D = Action::divider;
    struct Case {
        const char* name;
        ClipCardMenuItems::Card card;
        QList<Action> expected;
    };
    // Rich text whose preview is this text counts as having nothing to read: it loses both sharing
    // and conversion. An empty preview loses sharing but can still be converted.
    const QString noText = ClipPreview::noReadableText;
    // The two cases of other data differ only in the card's fourth value, which says whether its
    // file is here; true adds shareFile and changes nothing else.
    const QList<Case> cases{
        {"text",
         {ClipType::text, "hello", false, false, {}},
         {Action::select, D, Action::edit, Action::shareText, D, Action::moveTo, Action::copyTo, D,
          Action::remove}},
        {"empty text",
         {ClipType::text, "", true, false, {}},
         {Action::select, D, Action::edit, D, Action::moveTo, Action::copyTo, D, Action::remove}},
        {"image",
         {ClipType::image, "", false, true, {}},
         {Action::select, D, Action::copyImageText, Action::edit, Action::shareImage, D,
          Action::moveTo, D, Action::remove}},
        {"link",
         {ClipType::link, "https://a.b", false, false, {}},
         {Action::select, D, Action::copyAsPlainText, Action::edit, Action::shareText, D,
          Action::moveTo, Action::copyTo, D, Action::remove}},
        {"color",
         {ClipType::color, "#FFFFFF", false, false, {}},
         {Action::select, D, Action::copyAsPlainText, Action::edit, Action::shareText, D,
          Action::moveTo, Action::copyTo, D, Action::remove}},
        {"rich text",
         {ClipType::richText, "Hello", false, false, {}},
         {Action::select, D, Action::copyAsPlainText, Action::edit, Action::convertToPlainText,
          Action::shareRichText, D, Action::moveTo, Action::copyTo, D, Action::remove}},
        {"rich text without readable text",
         {ClipType::richText, noText, false, false, {}},
         {Action::select, D, Action::copyAsPlainText, Action::edit, D, Action::moveTo,
          Action::copyTo, D, Action::remove}},
        {"rich text with an empty preview",
         {ClipType::richText, "", false, false, {}},
         {Action::select, D, Action::copyAsPlainText, Action::edit, Action::convertToPlainText, D,
          Action::moveTo, Action::copyTo, D, Action::remove}},
        {"other data whose file is not here",
         {ClipType::other, "", false, false, {}},
         {Action::select, D, Action::edit, D, Action::moveTo, Action::copyTo, D, Action::remove}},
        {"other data whose file is here",
         {ClipType::other, "", false, true, {}},
         {Action::select, D, Action::edit, Action::shareFile, D, Action::moveTo, Action::copyTo, D,
          Action::remove}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionsOf(c.card), c.expected) << c.name;
}

TEST(CardMenuEntries, EntriesWaitWhileTheirWorkRunsOnTheCard)
{
    // A missing entry is reported as a failure of its own, since the false returned after it would
    // otherwise pass for a disabled entry.
    const auto enabled = [](const ClipCardMenuItems::Card& card, Action action) {
        for (const auto& entry : ClipCardMenuItems::entries(card)) {
            if (entry.action == action)
                return entry.isEnabled;
        }
        ADD_FAILURE() << "no such entry";
        return false;
    };
    ClipCardMenuItems::Card image{ClipType::image, "", false, true, {}};
    EXPECT_TRUE(enabled(image, Action::copyImageText));
    EXPECT_TRUE(enabled(image, Action::shareImage));
    // Running work holds back just the entry that started it. Text recognition blocks copying the
    // image's text and leaves sharing open, and preparing a share does the reverse.
    image.feedback = Kind::recognizingText;
    EXPECT_FALSE(enabled(image, Action::copyImageText));
    EXPECT_TRUE(enabled(image, Action::shareImage));
    image.feedback = Kind::preparingShare;
    EXPECT_TRUE(enabled(image, Action::copyImageText));
    EXPECT_FALSE(enabled(image, Action::shareImage));
}

TEST(CardMenuEntries, NamesAndTheDestructiveDelete)
{
    const auto entries = ClipCardMenuItems::entries({ClipType::text, "x", false, false, {}});
    EXPECT_EQ(entries.first().identifier, "card.menu.select");
    EXPECT_EQ(entries.first().titleKey, "card.select");
    EXPECT_EQ(entries.last().identifier, "card.menu.delete");
    EXPECT_EQ(entries.last().titleKey, "common.delete");
    EXPECT_TRUE(entries.last().isDestructive);
    // Compared in both directions, so an entry other than the deletion that turns destructive
    // fails as well.
    for (const auto& entry : entries)
        EXPECT_EQ(entry.isDestructive, entry.action == Action::remove);
}

// Either condition alone is enough to pick, and both together do not cancel each other out.
TEST(CardCellRules, AClickCopiesUnlessItPicks)
{
    EXPECT_EQ(CardCell::tap(false, false), CardCell::Tap::copy);
    EXPECT_EQ(CardCell::tap(true, false), CardCell::Tap::togglePick);
    EXPECT_EQ(CardCell::tap(false, true), CardCell::Tap::togglePick);
    EXPECT_EQ(CardCell::tap(true, true), CardCell::Tap::togglePick);
}

// Enter with or without the keypad copies as a click; the menu opens by the menu key alone
// or Shift+F10; everything else is left to the list that moves the keyboard.
TEST(CardCellRules, WhatAKeyDoesToTheFocusedCard)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* action;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "tap"},
        {Qt::Key_Enter, Qt::KeypadModifier, "tap"},
        {Qt::Key_Return, Qt::ControlModifier, "tap"},
        {Qt::Key_Menu, Qt::NoModifier, "menu"},
        {Qt::Key_F10, Qt::ShiftModifier, "menu"},
        {Qt::Key_F10, Qt::NoModifier, ""},
        {Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, ""},
        {Qt::Key_Menu, Qt::ControlModifier, ""},
        {Qt::Key_Space, Qt::NoModifier, ""},
        {Qt::Key_Down, Qt::NoModifier, ""},
    };
    // Ctrl+Return still taps, so modifiers do not matter for Return. For F10 they have to be Shift
    // and nothing more, and for the menu key none at all.
    for (const auto& c : cases)
        EXPECT_EQ(CardGrid::keyAction(c.key, int(c.modifiers)), QString::fromLatin1(c.action))
            << c.key << " " << int(c.modifiers);
}

TEST(CardCellRules, FeedbackOverlays)
{
    struct Case {
        Kind kind;
        CardCell::Overlay overlay;
    };
    // Shared by the four kinds that report a problem, so they look alike on the card and differ
    // only in what they say elsewhere.
    const QString problem = "exclamationmark.circle";
    const QList<Case> cases{
        {Kind::copied, {"", false, false}},
        {Kind::downloading, {"", true, true}},
        {Kind::imageLoading, {"clock", false, true}},
        {Kind::textDownloading, {"clock", false, true}},
        {Kind::recognizingText, {"", true, false}},
        {Kind::noTextFound, {"text.viewfinder", false, true}},
        {Kind::textRecognitionFailed, {problem, false, true}},
        {Kind::copyFailed, {problem, false, true}},
        {Kind::preparingShare, {"", true, true}},
        {Kind::shareFailed, {problem, false, true}},
        {Kind::clipboardChanged, {problem, false, true}},
    };
    // Overlays are compared whole, symbol and both flags. A plain copy has an empty one; its sign
    // is the highlighted cell, which the click test below checks.
    for (const Case& c : cases)
        EXPECT_EQ(CardCell::overlay(c.kind), c.overlay) << int(c.kind);
}

TEST(CardCellRules, TextsAndScreenReaderLabels)
{
    // Starts without a title, so the label can only say that it copies an image and there is no
    // value. Once a title is set, the title goes into the label and the type moves to the value.
    CardCellFields image{QUuid::createUuid(), "", "", ClipType::image, "public.png", "b"};
    EXPECT_EQ(CardCell::accessibleLabel(image, false, 0), l10n::text("a11y.copyImage"));
    EXPECT_EQ(CardCell::accessibleValue(image), "");
    image.title = "Hills";
    EXPECT_EQ(CardCell::accessibleLabel(image, false, 0),
              l10n::tr("a11y.copyCard %@", QString("Hills")));
    EXPECT_EQ(CardCell::accessibleValue(image), l10n::text("common.image"));
    EXPECT_EQ(CardCell::accessibleLabel(image, true, 0),
              l10n::tr("a11y.selectCard %@", QString("Hills")));
    // The last argument is the pick's number, 0 for a card not picked. It is passed on as qint64
    // to suit the %lld place in the text.
    EXPECT_EQ(CardCell::accessibleLabel(image, true, 3),
              l10n::tr("a11y.pickedCard %lld %@", qint64(3), QString("Hills")));
    EXPECT_EQ(CardCell::accessibleHint(true), l10n::text("a11y.selectHint"));
    EXPECT_EQ(CardCell::accessibleHint(false), l10n::text("a11y.copyHint"));

    const CardCellFields titled{QUuid::createUuid(), "Title", "body", ClipType::text, "", {}};
    EXPECT_EQ(CardCell::heading(titled), "Title");
    EXPECT_EQ(CardCell::bodyLineLimit(true), 4);
    EXPECT_EQ(CardCell::bodyLineLimit(false), 5);
    const CardCellFields untitled{QUuid::createUuid(), "", "body", ClipType::text, "", {}};
    // No title gives no heading at all rather than an empty string, so the cell can leave the line
    // out.
    EXPECT_EQ(CardCell::heading(untitled), std::nullopt);
    EXPECT_EQ(CardCell::bodyLine(untitled), "body");
    // An empty body together with a blob id means that the content exists but has not arrived, and
    // the cell says so instead of staying blank.
    const CardCellFields awaiting{QUuid::createUuid(), "", "", ClipType::text, "", "blob"};
    EXPECT_EQ(CardCell::bodyLine(awaiting), l10n::text("clip.contentDownloading"));

    const CardCellFields badColor{QUuid::createUuid(), "", "not a colour", ClipType::color, "", {}};
    EXPECT_FALSE(CardCell::swatchColor(badColor)) << "a code that does not parse shows as text";
    const CardCellFields color{QUuid::createUuid(), "", "#FF0000", ClipType::color, "", {}};
    EXPECT_EQ(CardCell::swatchColor(color), QColor(255, 0, 0));
}

TEST_F(CardGridTest, AClickCopiesTheCardAndACtrlClickPicksIt)
{
    auto card = addTitled("Greeting", "hello");
    ASSERT_EQ(grid.count(), 1);
    grid.tap(card->id(), Qt::NoModifier);
    // The copy may finish after tap() returns, so the test lets the event loop run until the board
    // has something on it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !board.items().isEmpty(); }));
    EXPECT_FALSE(selection.isActive());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return cell(0, CardCellModel::FeedbackKindRole).toInt() == int(Kind::copied); }));
    EXPECT_TRUE(cell(0, CardCellModel::IsHighlightedRole).toBool());

    // The board still holds the first copy, so its contents could not show whether picking copies
    // again; the change count can.
    const qint64 copies = board.changeCount();
    grid.tap(card->id(), Qt::ControlModifier);
    EXPECT_TRUE(selection.isActive());
    EXPECT_EQ(cell(0, CardCellModel::PickOrdinalRole).toInt(), 1);
    // The click takes away the only pick, yet selection mode stays on with nothing picked until it
    // is cancelled.
    grid.tap(card->id(), Qt::NoModifier);
    EXPECT_TRUE(selection.isActive()) << "in selection mode a click unpicks";
    EXPECT_EQ(cell(0, CardCellModel::PickOrdinalRole).toInt(), 0);
    EXPECT_EQ(board.changeCount(), copies) << "picking copies nothing";
}

TEST_F(CardGridTest, PickOrdinalsReachTheCellsAsChanges)
{
    auto a = addTitled("A", "a");
    auto b = addTitled("B", "b");
    // Set up after both cards are in, so what it counts comes from the picks.
    QSignalSpy changed(grid.cards(), &QAbstractItemModel::dataChanged);
    // Numbers follow the order of picking and not the order in the grid: the first pick, in the
    // second place, gets 1 and the second pick, in the first place, gets 2.
    grid.perform(a->id(), "select");
    grid.perform(b->id(), "select");
    EXPECT_GE(changed.count(), 2);
    // b was added last, so it stands first.
    EXPECT_EQ(cell(0, CardCellModel::PickOrdinalRole).toInt(), 2);
    EXPECT_EQ(cell(1, CardCellModel::PickOrdinalRole).toInt(), 1);
    EXPECT_EQ(cell(1, CardCellModel::AccessibleNameRole).toString(),
              l10n::tr("a11y.pickedCard %lld %@", qint64(1), QString("A")));
    EXPECT_FALSE(grid.reorderEnabled()) << "no reordering while picking";
    selection.cancel();
    EXPECT_EQ(cell(0, CardCellModel::PickOrdinalRole).toInt(), 0);
    EXPECT_TRUE(grid.reorderEnabled());
}

TEST_F(CardGridTest, ShortcutsGoToTheFirstNinePlacesAndFollowThem)
{
    // One card more than there are shortcuts, so the tenth place shows where the numbers end.
    for (int i = 0; i < 10; ++i)
        addTitled(QString::number(i), "x");
    EXPECT_EQ(cell(0, CardCellModel::ShortcutNumberRole).toInt(), 1);
    EXPECT_EQ(cell(8, CardCellModel::ShortcutNumberRole).toInt(), 9);
    EXPECT_EQ(cell(9, CardCellModel::ShortcutNumberRole).toInt(), 0);

    // The argument counts from 0 while the number on the cell counts from 1. So 9 means the tenth
    // place and is refused, and the call with 1 below copies the card whose cell shows 2.
    grid.copyShortcut(9);
    grid.copyShortcut(-1);
    // One turn of the event loop gives a copy that was wrongly started the chance to reach the
    // board before the board is checked.
    QTest::qWait(0);
    EXPECT_TRUE(board.items().isEmpty()) << "only the first nine places have shortcuts";
    grid.copyShortcut(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !board.items().isEmpty(); }));
    EXPECT_EQ(feedback.cardID(), cardsIn(inbox)[1]->id());
}

TEST_F(CardGridTest, SmartFoldersAreNotReordered)
{
    grid.setScope(CardScope::smart(SmartFolder::recents));
    EXPECT_FALSE(grid.reorderEnabled());
    // The grid hands out the key of the text and leaves the translation to whoever shows it.
    EXPECT_EQ(grid.emptyTitle(), "smartFolder.recents.empty.title");
}

TEST_F(CardGridTest, MenusAreBuiltFromTheStoredCard)
{
    auto text = addTitled("T", "hello");
    // These are the names that QML passes back to perform(). Several actions share one name:
    // shareText comes out as share, and remove as delete.
    EXPECT_EQ(menuActions(text->id()), (QStringList{"select", "divider", "edit", "share", "divider",
                                                    "moveTo", "copyTo", "divider", "delete"}));
    EXPECT_TRUE(grid.menuEntries(QUuid::createUuid()).isEmpty()) << "a card gone has no menu";
}

// Opening a menu reads what it shows; the test programs' guard fails this test when a body
// over a megabyte is read on the GUI thread for it.
TEST_F(CardGridTest, MenusOfLargeCardsLeaveTheirBodiesInTheStore)
{
    // Twice the guard's limit, counted in characters, so the body is over it whichever way it is
    // encoded.
    const QString large(2 * GuiThreadGuard::largeBodyBytes, QLatin1Char('x'));
    struct Case {
        ClipType type;
        QString body;
        bool shares;
    };
    const Case cases[] = {
        {ClipType::text, large, true},
        {ClipType::link, QStringLiteral("https://example.com/") + large, true},
        {ClipType::richText, QStringLiteral("<p>") + large + QStringLiteral("</p>"), true},
    };
    // The card's own folder is left out of its targets, so a second folder is needed for the list
    // to have an entry.
    auto work = addFolder("Work");
    for (const Case& c : cases) {
        // Only the id is kept, so the card leaves memory and the menu has to ask the store.
        QUuid id;
        {
            // Lifts the guard for storing the card only. The scope ends before the menu is asked
            // for, so a large read there still fails the test.
            const GuiThreadGuard::AllowLongStatements filling;
            id = addTitled("Large", c.body, c.type)->id();
        }
        const QStringList actions = menuActions(id);
        EXPECT_EQ(actions.contains("share"), c.shares) << rawValue(c.type).toStdString();
        EXPECT_EQ(grid.folderTargets(id).size(), 1);
    }
}

// A card the grid shows has its row held: its menu is made from that row, and only a card
// without a preview asks the store whether its body is empty.
TEST_F(CardGridTest, MenusOfShownCardsAreMadeFromTheirRows)
{
    struct Case {
        const char* name;
        QString body;
        bool shares;
    };
    // A body of spaces is not an empty body, so it can be shared like any other; just the card
    // with a title and nothing else loses the entry.
    const Case cases[] = {
        {"a body with text", QStringLiteral("hello"), true},
        {"a body of spaces", QStringLiteral("   "), true},
        {"a title and no body", QString(), false},
    };
    auto work = addFolder("Work");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass adds another card to the same folder, and the grid puts the newest first, so
        // row 0 is the card of this pass.
        const QUuid id = addTitled("T", c.body)->id();
        ASSERT_EQ(cell(0, CardListModel::IdRole).toUuid(), id) << "the newest card leads";
        EXPECT_EQ(menuActions(id).contains("share"), c.shares);
        const QVariantList targets = grid.folderTargets(id);
        ASSERT_EQ(targets.size(), 1);
        EXPECT_EQ(targets[0].toMap().value("id").toUuid(), work->id());
    }
}

TEST_F(CardGridTest, FolderTargetsLeaveOutTheCardsOwnFolder)
{
    auto card = addTitled("T", "hello");
    EXPECT_TRUE(grid.folderTargets(card->id()).isEmpty()) << "the only live folder";
    // The ampersand has to come back as it was typed, without being taken or doubled for a menu
    // shortcut.
    auto work = addFolder("Work & Play");
    const QVariantList targets = grid.folderTargets(card->id());
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].toMap().value("id").toUuid(), work->id());
    EXPECT_EQ(targets[0].toMap().value("name").toString(), "Work & Play");
}

TEST_F(CardGridTest, MovingACardAsksForASyncAndSaysWhere)
{
    auto card = addTitled("T", "hello");
    auto work = addFolder("Work");
    grid.moveTo(card->id(), inbox->id());
    EXPECT_FALSE(toast.isShown()) << "a card already in the folder stays put silently";
    // Checked between the two moves, so that the single request expected at the end belongs to the
    // second one.
    EXPECT_TRUE(syncRequests.isEmpty());

    grid.moveTo(card->id(), work->id());
    // The card object held here changes too, so the code that keeps it need not fetch it again.
    EXPECT_EQ(card->folderID(), work->id());
    EXPECT_EQ(grid.count(), 0);
    EXPECT_EQ(toast.messageText(), l10n::tr("toast.movedTo %@", QString("Work")));
    EXPECT_EQ(toast.tone(), ToastCenter::Tone::Done);
    // Exactly one request, with a delay of one second.
    EXPECT_EQ(syncRequests, QList<std::chrono::milliseconds>{std::chrono::seconds(1)});
}

TEST_F(CardGridTest, CopyingACardToAFolderAddsItThere)
{
    auto card = addTitled("T", "hello");
    auto work = addFolder("Work");
    grid.copyTo(card->id(), work->id());
    // The copy is made in the background and the toast comes at its end, so the folder and the
    // sync requests are looked at after it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast.isShown(); }));
    EXPECT_EQ(toast.messageText(), l10n::tr("toast.copiedTo %@", QString("Work")));
    EXPECT_EQ(cardsIn(work).size(), 1);
    EXPECT_EQ(syncRequests.size(), 1);
}

TEST_F(CardGridTest, DeletingMarksTheCardAndRemovesItsFiles)
{
    auto card = addTitled("Hills", "", ClipType::image);
    ASSERT_TRUE(assets.store().store("png", card->id(), BlobKind::thumbnail));
    grid.deleteCard(card->id());
    // The row stays in the store, marked with the time of deletion and as needing a sync, while
    // the card's files are removed and the grid stops listing it.
    EXPECT_TRUE(card->deletedAt().has_value());
    EXPECT_TRUE(card->needsSync());
    EXPECT_FALSE(assets.store().exists(card->id(), BlobKind::thumbnail));
    EXPECT_EQ(grid.count(), 0);
    EXPECT_EQ(syncRequests.size(), 1);
    // A deletion that worked is silent: the card leaving the grid is the sign of it.
    EXPECT_FALSE(toast.isShown());
}

TEST_F(CardGridTest, AFailedDeletionPutsTheCardBack)
{
    auto card = addTitled("T", "hello");
    // Cleared and saved first, because a new card may need a sync anyway. The false expected after
    // the failure then shows that the deletion took its own mark back.
    card->setNeedsSync(false);
    ASSERT_TRUE(context->save().ok());
    const QDateTime updatedAt = card->updatedAt();
    ASSERT_TRUE(assets.store().store("bytes", card->id(), BlobKind::original));
    // Another writer takes the row away while the card is held: the save touches nothing.
    ModelContext other(context->container());
    // The second context stands for the other writer. It removes the row for good, while the first
    // context still holds its card object.
    auto theirs = other.fetch(FetchDescriptor<ClipCard>{}).value();
    ASSERT_EQ(theirs.size(), 1);
    other.remove(theirs.first());
    ASSERT_TRUE(other.save().ok());

    // Calls the deletion directly with the card still held, since the grid would look the id up,
    // find no row and not reach the failing save.
    EXPECT_FALSE(
        pinora::testing::await(CardDeletion::softDelete(card, *context, assets.store())).ok());
    EXPECT_FALSE(card->deletedAt().has_value());
    EXPECT_EQ(card->updatedAt(), updatedAt);
    EXPECT_FALSE(card->needsSync());
    EXPECT_TRUE(assets.store().exists(card->id(), BlobKind::original)) << "files stay";

    grid.deleteCard(card->id());
    EXPECT_FALSE(toast.isShown()) << "a card already gone is simply not found";
    EXPECT_TRUE(syncRequests.isEmpty());
}

// The card is plain text already, so there is nothing to store or to sync, but the user still gets
// the answer that the command was carried out.
TEST_F(CardGridTest, ConvertingPlainTextSaysSoWithoutSync)
{
    auto card = addTitled("T", "hello");
    grid.convertToPlainText(card->id());
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast.isShown(); }));
    EXPECT_EQ(toast.messageText(), l10n::text("toast.convertedToPlainText"));
    EXPECT_TRUE(syncRequests.isEmpty());
}

TEST_F(CardGridTest, ATextCardIsSharedAsAFileOfItsText)
{
    auto card = addTitled("Notes", "hello there");
    // The spy is in place before the call, as the signal can come while share() is still running.
    QSignalSpy ready(&grid, &CardGrid::exportReady);
    grid.share(card->id(), "export");
    // A store in memory is read at once, and the file may be ready before share() returns.
    ASSERT_TRUE(ready.count() > 0 || ready.wait(5000));
    // The signal carries the path of the written file first and then the name to suggest, which
    // starts with the card's title.
    const QString path = ready.first().at(0).toString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello there");
    EXPECT_TRUE(ready.first().at(1).toString().startsWith("Notes"));

    // A full file address needs no folder, so the third argument is empty. The next test passes a
    // bare name together with its folder instead.
    const QString destination = makeTempDir("export") + "/out.txt";
    grid.exportShare(path, QUrl::fromLocalFile(destination), {});
    // The copy runs off the window's thread and lands in one step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(destination); }, 5000));
    QFile exported(destination);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), "hello there");
}

// An export to a file that is there writes nothing and asks, naming the file; the answer
// Replace exports again to the same place, and only then is the file replaced.
TEST_F(CardGridTest, AnExportAsksBeforeReplacingAFile)
{
    auto card = addTitled("Notes", "hello there");
    QSignalSpy ready(&grid, &CardGrid::exportReady);
    grid.share(card->id(), "export");
    ASSERT_TRUE(ready.count() > 0 || ready.wait(5000));
    const QString path = ready.first().at(0).toString();
    const QString folder = makeTempDir("export");
    const QString destination = folder + "/notes.txt";
    // Bytes that cannot be mistaken for the card's text, so the contents tell whether the file was
    // touched.
    const QByteArray users(42, 'u');
    {
        QFile file(destination);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(users);
    }
    // Opens the file anew at each call, so it sees a file that was replaced as a whole. A file
    // that cannot be opened reads as empty, which matches neither expected text.
    const auto contents = [&] {
        QFile file(destination);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    QSignalSpy asked(&grid, &CardGrid::exportWouldReplace);
    grid.exportShare(path, QUrl("notes.txt"), QUrl::fromLocalFile(folder));
    ASSERT_TRUE(asked.wait(5000));
    // The question brings back the three arguments of the export, so the answer can repeat the
    // call without anything being remembered in between. The fourth is the bare file name to show.
    EXPECT_EQ(asked.first().at(0).toString(), path);
    EXPECT_EQ(asked.first().at(1).toUrl(), QUrl("notes.txt"));
    EXPECT_EQ(asked.first().at(2).toUrl(), QUrl::fromLocalFile(folder));
    EXPECT_EQ(asked.first().at(3).toString(), "notes.txt");
    EXPECT_EQ(contents(), users);
    EXPECT_FALSE(toast.isShown()) << "a question is no failure";

    // The last argument is the user's consent to replace; without it the same call would ask
    // again.
    grid.exportShare(path, QUrl("notes.txt"), QUrl::fromLocalFile(folder), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return contents() == "hello there"; }, 5000));
    EXPECT_EQ(asked.count(), 1);
}

TEST(CardThumbnails, PicturesCoverTheirPlaceWithRoundedCorners)
{
    QImage wide(480, 300, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // To cover 256 by 81 without changing its shape, a picture of 480 by 300 is scaled by 256/480
    // to 256 by 160, and the height beyond 81 is cut off.
    const QImage covered = CardThumbnailProvider::cover(wide, QSize(256, 81), 12);
    ASSERT_EQ(covered.size(), QSize(256, 81));
    // The four outermost pixels lie outside the arcs of radius 12, so they have to be fully
    // transparent.
    for (const QPoint corner : {QPoint(0, 0), QPoint(255, 0), QPoint(0, 80), QPoint(255, 80)})
        EXPECT_EQ(qAlpha(covered.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(covered.pixelColor(128, 40), QColor(Qt::red));
    EXPECT_EQ(covered.pixelColor(128, 80), QColor(Qt::red))
        << "the edges between the corners are covered";
}

TEST(CardThumbnails, TheThumbnailFileComesFirstThenTheOriginal)
{
    const ImageStore store(makeTempDir("thumbs"));
    const QUuid card = QUuid::createUuid();
    EXPECT_TRUE(CardThumbnailProvider::load(store, card, QSize(100, 100)).isNull());
    QImage original(800, 600, QImage::Format_RGB32);
    original.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the image is saved into it, or no bytes arrive.
    buffer.open(QIODevice::WriteOnly);
    original.save(&buffer, "PNG");
    ASSERT_TRUE(store.store(bytes, card, BlobKind::original));
    const QImage fromOriginal = CardThumbnailProvider::load(store, card, QSize(100, 100));
    // Covering 100 by 100 from 800 by 600 needs a height of 100, which gives a width of 133.3,
    // rounded up to 134. A picture still 800 wide would mean that it was decoded at full size.
    EXPECT_LE(fromOriginal.width(), 134) << "scaled while decoded";
    ASSERT_TRUE(store.store("not an image", card, BlobKind::thumbnail));
    EXPECT_FALSE(CardThumbnailProvider::load(store, card, QSize(100, 100)).isNull())
        << "a thumbnail that does not decode falls back to the original";
}

// A card whose picture has no file here, but a blob on the backend, asks the card contents
// for it and shows what they bring; everything else never asks.
TEST(CardThumbnails, APictureWithNoFileHereIsAskedForOnlyWhenItHasABlob)
{
    struct Case {
        const char* name;
        bool fileHere;
        QString blobID;
        bool remoteHasIt;
        bool asked;
        bool shown;
    };
    // The contents are asked for when there is no file and there is a blob id. A picture is shown
    // when the bytes come from either side, so the third case asks and still shows nothing.
    const Case cases[] = {
        {"file here", true, QStringLiteral("blob-1"), true, false, true},
        {"only on the backend", false, QStringLiteral("blob-1"), true, true, true},
        {"the backend has none", false, QStringLiteral("blob-1"), false, true, false},
        {"no blob", false, QString(), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageStore store(makeTempDir("thumbs"));
        const QUuid card = QUuid::createUuid();
        if (c.fileHere) {
            ASSERT_TRUE(store.store(pngBytes(), card, BlobKind::thumbnail));
        }
        QList<QUuid> asked;
        // Stands in for the card contents: it notes each id it is asked for and answers with a
        // picture or with nothing, as the case says.
        CardThumbnailProvider provider(
            store,
            [&, remoteHasIt = c.remoteHasIt](QUuid id) -> QCoro::Task<std::optional<QByteArray>> {
                asked.append(id);
                co_return remoteHasIt ? std::optional<QByteArray>(pngBytes()) : std::nullopt;
            });
        // The request is the card's id in upper case, then the blob id after the question mark,
        // then the radius. Without a blob it reads ?&radius=12, so the empty first part is what
        // tells the provider that there is nothing to fetch.
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(
            card.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('?') + c.blobID +
                QStringLiteral("&radius=12"),
            QSize(20, 15)));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // The response has to finish in every case, also when there is no picture, or the image
        // item would wait for it forever.
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
        EXPECT_EQ(asked, c.asked ? QList<QUuid>{card} : QList<QUuid>{});
        // No picture comes as no texture at all.
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        const QImage shown = texture ? texture->image() : QImage();
        EXPECT_EQ(!shown.isNull(), c.shown);
        if (c.shown) {
            // The picture has the requested size, whatever the size of the file it came from.
            EXPECT_EQ(shown.size(), QSize(20, 15));
        }
    }
}

// A picture that found no file here is fetched from the GUI thread; an engine that went
// meanwhile takes that fetch along, so nothing asks the card contents for a view that is gone.
TEST(CardThumbnails, NoFetchStartsOnceItsProviderIsGone)
{
    const ImageStore store(makeTempDir("thumbs"));
    const QUuid card = QUuid::createUuid();
    int asked = 0;
    // Declared outside the block, so the response outlives the provider that made it.
    std::unique_ptr<QQuickImageResponse> response;
    {
        CardThumbnailProvider provider(store, [&](QUuid) -> QCoro::Task<std::optional<QByteArray>> {
            ++asked;
            co_return std::nullopt;
        });
        response.reset(provider.requestImageResponse(
            card.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("?blob-1"),
            QSize(20, 15)));
        // Going, the provider waits for its worker, which has found no file by then and handed
        // the fetch on to the GUI thread.
    }
    // Delivers whatever is still queued for the GUI thread. Without it a count of 0 could just
    // mean that the fetch had not had its turn yet.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(asked, 0);
}

namespace {

// The grid over a library on disk, where another process can hold the store.
struct GridOnDisk : DiskStore, CardServicesFixture {
    GridOnDisk() : CardServicesFixture(*context)
    {
        context->insert(work);
        auto card = ClipCard::make(QStringLiteral("T"), QStringLiteral("<p>rich</p>"),
                                   ClipType::richText, inbox);
        card->setFolderID(inbox->id());
        context->insert(card);
        EXPECT_TRUE(context->save().ok());
        // Just the id is kept. The card object is let go at the end of the constructor, so the
        // tests find the card through the grid or the store.
        id = card->id();
        grid.setEnvironment(environment.get());
        grid.setScope(CardScope::folder(inbox->id()));
        // On disk the first scope is read in the background too. Waiting here lets each test start
        // from a grid that already shows its card.
        EXPECT_TRUE(waitUntil([this] { return !grid.isLoading(); }));
    }

    // Reads through a fresh context, so it gives what was stored and not what the window's context
    // holds in memory. Null when the store cannot be opened or has no such card.
    std::shared_ptr<ClipCard> stored() const
    {
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader)
            return nullptr;
        FetchDescriptor<ClipCard> byID;
        byID.predicate = CardKey::id == id;
        auto found = (*reader)->fetch(byID);
        return found && !found->isEmpty() ? found->first() : nullptr;
    }

    qint64 liveCardsInWork() const
    {
        auto reader = ClipStore::makeReadingContext(configuration);
        FetchDescriptor<ClipCard> inWork;
        // Deleted cards keep their row, so they have to be left out by their mark.
        inWork.predicate = CardKey::folderID == work->id() && CardKey::deletedAt.isNull();
        auto counted = reader ? (*reader)->fetchCount(inWork) : Result<qint64>(0);
        // A count that fails gives -1, which equals neither the 0 nor the 1 that the tests expect.
        return counted ? *counted : -1;
    }

    std::shared_ptr<Folder> work = Folder::make("Work", 1);
    QUuid id;
    CardGrid grid;
};

// One change to a card: how the user starts it through the grid, and how to tell that it went
// through.
struct ChangeCase {
    const char* name;
    std::function<void(GridOnDisk&)> act;
    // Whether the card shows the change made.
    std::function<bool(const GridOnDisk&, const ClipCard&)> done;
};

} // namespace

// Deleting, moving, converting and copying a card to a folder wait for the store off the
// window's thread (the test programs' guard fails a wait here) and write apart from it:
// with the store free the change is stored and the grid's card reads it; with another
// process holding the store
// past the user's patience the grid says the save failed and the store keeps the card as
// it was.
TEST(CardGridOnDisk, ChangesWaitForTheStoreOffTheWindowAndSayWhenItStaysBusy)
{
    // The check runs on the grid's own card and on the stored one. Copying leaves the card itself
    // as it is, so that case ignores the card and counts the rows in the other folder.
    const QList<ChangeCase> cases = {
        {"delete", [](GridOnDisk& g) { g.grid.deleteCard(g.id); },
         [](const GridOnDisk&, const ClipCard& card) { return card.deletedAt().has_value(); }},
        {"move", [](GridOnDisk& g) { g.grid.moveTo(g.id, g.work->id()); },
         [](const GridOnDisk& g, const ClipCard& card) {
             return card.folderID() == g.work->id();
         }},
        {"convert", [](GridOnDisk& g) { g.grid.convertToPlainText(g.id); },
         [](const GridOnDisk&, const ClipCard& card) { return card.type() == ClipType::text; }},
        {"copy to folder", [](GridOnDisk& g) { g.grid.copyTo(g.id, g.work->id()); },
         [](const GridOnDisk& g, const ClipCard&) { return g.liveCardsInWork() == 1; }},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            GridOnDisk busy;
            // Text and type together, so that a conversion that got through in spite of the busy
            // store would show in either.
            const QString before = busy.stored()->previewText() + busy.stored()->typeRawValue();
            // Taken after the grid's folder and card are saved, because those saves need the store
            // as well.
            ChildProcess holder =
                holdLeaseInChild(busy.configuration.url, StoreLease::writePurpose);
            // Shortens the wait for a busy store to 200 milliseconds, so the failure comes
            // quickly.
            ShortUserWritePatience patience(std::chrono::milliseconds(200));
            c.act(busy);
            ASSERT_TRUE(waitUntil([&] { return busy.toast.isShown(); }));
            EXPECT_EQ(busy.toast.tone(), ToastCenter::Tone::Problem);
            EXPECT_EQ(busy.toast.messageText(), l10n::text("common.saveFailed"));
            // One set of checks serves all four changes: not deleted, still in the inbox, same
            // text and type, and nothing added to the other folder.
            const auto kept = busy.stored();
            ASSERT_TRUE(kept);
            EXPECT_FALSE(kept->deletedAt());
            EXPECT_EQ(kept->folderID(), busy.inbox->id());
            EXPECT_EQ(kept->previewText() + kept->typeRawValue(), before);
            EXPECT_EQ(busy.liveCardsInWork(), 0);
        }
        {
            GridOnDisk free;
            // Holds the very object the grid lists, so it can still be looked at after a deletion
            // or a move takes the card out of the grid.
            const auto shown = free.grid.listedCard(free.id);
            ASSERT_TRUE(shown);
            c.act(free);
            // The grid's own card reads what was stored once the save is announced.
            ASSERT_TRUE(waitUntil([&] { return c.done(free, *shown); }));
            const auto stored = free.stored();
            ASSERT_TRUE(stored);
            EXPECT_TRUE(c.done(free, *stored));
            // The change was written apart from the window's context, so nothing may be left in
            // that context for a later save to write again.
            EXPECT_FALSE(free.context->hasChanges());
        }
    }
}

// Sharing a card of megabytes reads its body and writes its file on the thread pool (the test
// programs' guard fails a body of megabytes read on the GUI thread): the file holds the text
// whole, and Copy File puts that file on the clipboard.
TEST(CardGridOnDisk, ACardOfMegabytesIsSharedWhole)
{
    QString large(2 * GuiThreadGuard::largeBodyBytes, QLatin1Char('x'));
    // The ending shows that the text was not cut short, and its umlaut that the file is read back
    // in the encoding it was written in.
    large += QStringLiteral(" und zurück");
    struct Case {
        ClipType type;
        QString body;
        QString shared;
    };
    // Rich text is shared with its words alone, so the expected text has no tags.
    const Case cases[] = {
        {ClipType::text, large, large},
        {ClipType::richText, QStringLiteral("<p>") + large + QStringLiteral("</p>"), large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.type).toStdString());
        GridOnDisk g;
        // Only the id is kept, so the card leaves memory and the share has to ask the store.
        QUuid id;
        {
            auto card = ClipCard::make(QStringLiteral("Big"), c.body, c.type, g.inbox);
            card->setFolderID(g.inbox->id());
            g.context->insert(card);
            ASSERT_TRUE(g.context->save().ok());
            id = card->id();
        }
        QSignalSpy ready(&g.grid, &CardGrid::exportReady);
        g.grid.share(id, QStringLiteral("export"));
        ASSERT_TRUE(ready.count() > 0 || ready.wait(10000));
        const QString path = ready.first().at(0).toString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A plain truth check, because a failed EXPECT_EQ would print megabytes of text. Trimming
        // allows for a line end after the text.
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).trimmed() == c.shared);

        // Taken after the export, so the change waited for below comes from Copy File.
        const qint64 before = g.board.changeCount();
        g.grid.share(id, QStringLiteral("copyFile"));
        ASSERT_TRUE(waitUntil([&] { return g.board.changeCount() != before; }));
        // The second share hands over the same path as the first one, so both ways of sharing lead
        // to one file.
        EXPECT_EQ(g.board.items().first().data(TypeId::fileUrl),
                  QUrl::fromLocalFile(path).toEncoded());
        EXPECT_FALSE(g.toast.isShown()) << g.toast.messageText().toStdString();
    }
}

// Another folder's cards are read where the window does not wait: until they are in, the grid
// keeps showing the cards it had (no empty state on the way) and offers no reordering; of
// scopes chosen one after another only the last one's cards are shown.
TEST(CardGridOnDisk, AnotherScopeIsReadOffTheGuiThreadAndOnlyTheLastOneIsShown)
{
    GridOnDisk g;
    // Two cards here and one in the inbox give each scope a count of its own: 1 for the inbox, 2
    // for this folder and 3 for the recents.
    for (const QString& title : {QStringLiteral("A"), QStringLiteral("B")}) {
        auto card = ClipCard::make(title, title, ClipType::text, g.work);
        g.context->insert(card);
    }
    ASSERT_TRUE(g.context->save().ok());
    ASSERT_EQ(g.grid.count(), 1);
    QList<int> counts;
    // Records each count the grid announces from here on, so that a state shown just for a moment
    // is caught as well.
    QObject::connect(&g.grid, &CardGrid::countChanged, [&] { counts.append(g.grid.count()); });

    // Keeps the thread pool busy, so the read of the new scope cannot finish before letGo() and
    // the time in between can be looked at.
    PoolTakenUp pool;
    g.grid.setScope(CardScope::folder(g.work->id()));
    bool turned = false;
    // Fires once the event loop has turned, which shows that the window keeps running while the
    // read is held up.
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(waitUntil([&] { return turned; }));
    EXPECT_TRUE(g.grid.isLoading());
    EXPECT_FALSE(g.grid.reorderEnabled());
    EXPECT_EQ(g.grid.shownIDs(), QList<QUuid>{g.id});
    // Chosen while the first read is still waiting, which makes that read outdated before it has
    // begun.
    g.grid.setScope(CardScope::smart(SmartFolder::recents));
    EXPECT_EQ(g.grid.shownIDs(), QList<QUuid>{g.id});

    pool.letGo();
    ASSERT_TRUE(waitUntil([&] { return !g.grid.isLoading(); }));
    EXPECT_EQ(g.grid.count(), 3);
    // A single announcement, straight from 1 to 3. A 0 would be an empty state on the way, and a 2
    // would be the cards of the folder that was chosen first.
    EXPECT_EQ(counts, QList<int>{3});
    EXPECT_TRUE(g.grid.shownIDs().contains(g.id));
}
