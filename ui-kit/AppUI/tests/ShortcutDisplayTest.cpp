/*
 * Checks how a stored shortcut becomes label text, a Qt key, key sequences and translated titles.
 * A combo holds a key name, an optional key code and modifiers, and the same combo goes through
 * several functions whose answers must agree. The action matters as well: one shows a range of
 * digits in place of a key, and one takes its label from the active keyboard layout. Most tests
 * are tables of a combo and its expected result.
 */
#include "ShortcutDisplay.h"
#include "L10n.h"

#include <gtest/gtest.h>

namespace pinora {
namespace {

using M = ShortcutModifier;
namespace SD = ShortcutDisplay;

// Leaves the second member empty; the layout test further down sets it by hand.
ShortcutCombo combo(const QString& key, ShortcutModifiers modifiers)
{
    return {key, std::nullopt, modifiers};
}

TEST(ShortcutDisplay, TextUsesLinuxLabelsInFixedOrder)
{
    struct Case {
        ShortcutAction action;
        ShortcutCombo combo;
        QString text;
    };
    // command is written as Ctrl and control as Super, so command, shift and n give Ctrl+Shift+N.
    // Labels come in the order Ctrl, Alt, Shift, Super, however the flags are joined. The folder
    // slots have an empty key and show the digit range instead, delete is written as Backspace,
    // and a key without modifiers stands alone with no plus sign.
    const Case cases[] = {
        {ShortcutAction::newTextCard, combo(QStringLiteral("n"), M::command | M::shift),
         QStringLiteral("Ctrl+Shift+N")},
        {ShortcutAction::menuBarPanel, combo(QStringLiteral("v"), M::command | M::option),
         QStringLiteral("Ctrl+Alt+V")},
        {ShortcutAction::sync,
         combo(QStringLiteral("k"), M::control | M::option | M::shift | M::command),
         QStringLiteral("Ctrl+Alt+Shift+Super+K")},
        {ShortcutAction::folderSlots, combo(QString(), M::command | M::option),
         QStringLiteral("Ctrl+Alt+1\u20139")},
        {ShortcutAction::pasteClipboard, combo(QStringLiteral("return"), M::command),
         QStringLiteral("Ctrl+Return")},
        {ShortcutAction::nextFolder, combo(QStringLiteral("right"), M::command | M::option),
         QStringLiteral("Ctrl+Alt+Right")},
        {ShortcutAction::manageFolders, combo(QStringLiteral("delete"), M::control),
         QStringLiteral("Super+Backspace")},
        {ShortcutAction::sync, combo(QStringLiteral("ab"), M::command), QStringLiteral("Ctrl+AB")},
        {ShortcutAction::sync, combo(QStringLiteral("x"), {}), QStringLiteral("X")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SD::displayText(c.action, c.combo), c.text) << c.text.toStdString();
    EXPECT_EQ(SD::modifierPrefix({}), QString());
}

TEST(ShortcutDisplay, StoredCaseIsKeptAndKeyEquivalentIgnoresIt)
{
    const ShortcutCombo newCard = combo(QStringLiteral("n"), M::command | M::shift);
    // Upper case appears only in the derived label and sequence; the combo keeps the letter as it
    // was given.
    EXPECT_EQ(newCard.key, QStringLiteral("n"));
    EXPECT_EQ(SD::keyEquivalent(newCard), Qt::Key_N);
    EXPECT_EQ(SD::keySequence(newCard), QKeySequence(QStringLiteral("Ctrl+Shift+N")));
    EXPECT_EQ(SD::menuShortcut(ShortcutAction::newTextCard, newCard),
              QKeySequence(QStringLiteral("Ctrl+Shift+N")));
}

TEST(ShortcutDisplay, DigitSlotsAndLongKeysHaveNoKeyEquivalent)
{
    const ShortcutCombo digitSlots = combo(QString(), M::command | M::option);
    // The empty key stands for a range of digits, which no single Qt key can express, so all three
    // conversions come back empty.
    EXPECT_FALSE(SD::keyEquivalent(digitSlots));
    EXPECT_FALSE(SD::menuKey(ShortcutAction::folderSlots, digitSlots));
    EXPECT_TRUE(SD::keySequence(digitSlots).isEmpty());

    const ShortcutCombo twoLetters = combo(QStringLiteral("ab"), M::command);
    // This combo can still be displayed, as Ctrl+AB, but two letters name no key.
    EXPECT_FALSE(SD::keyEquivalent(twoLetters));
    EXPECT_FALSE(SD::menuKey(ShortcutAction::sync, twoLetters));
    EXPECT_TRUE(SD::keySequence(std::nullopt).isEmpty());
}

// X11 hands a window Ctrl+Shift+[ as "Ctrl+{": a symbol typed with Shift must match that way
// too, while letters, digits and named keys keep their one sequence.
TEST(ShortcutDisplay, ShiftedSymbolsAlsoMatchAsX11ReportsThem)
{
    struct Case {
        ShortcutCombo combo;
        QStringList sequences;
    };
    // Shift is already spent on making the symbol, so the second form leaves it out: command,
    // shift and { give Ctrl+Shift+{ and then Ctrl+{. The plain form comes first. Without shift
    // there is nothing to leave out and one sequence remains, and an empty key gives an empty
    // list.
    const Case cases[] = {
        {combo(QStringLiteral("{"), M::command | M::shift), {"Ctrl+Shift+{", "Ctrl+{"}},
        {combo(QStringLiteral("}"), M::command | M::shift), {"Ctrl+Shift+}", "Ctrl+}"}},
        {combo(QStringLiteral("?"), M::command | M::option | M::shift),
         {"Ctrl+Alt+Shift+?", "Ctrl+Alt+?"}},
        {combo(QStringLiteral("{"), M::command), {"Ctrl+{"}},
        {combo(QStringLiteral("n"), M::command | M::shift), {"Ctrl+Shift+N"}},
        {combo(QStringLiteral("1"), M::command | M::shift), {"Ctrl+Shift+1"}},
        {combo(QStringLiteral("left"), M::command | M::shift), {"Ctrl+Shift+Left"}},
        {combo(QString(), M::command | M::shift), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SD::keySequences(c.combo), c.sequences) << c.combo.key.toStdString();
}

TEST(ShortcutDisplay, NamedKeysActAsTheirKeys)
{
    const ShortcutCombo enter = combo(QStringLiteral("return"), M::command);
    EXPECT_EQ(SD::keyEquivalent(enter), Qt::Key_Return);
    EXPECT_EQ(SD::menuKey(ShortcutAction::pasteClipboard, enter), Qt::Key_Return);
    EXPECT_EQ(SD::keySequence(enter), QKeySequence(Qt::ControlModifier | Qt::Key_Return));
    // Names match exactly.
    EXPECT_FALSE(SD::namedKey(QStringLiteral("Return")));
}

TEST(ShortcutDisplay, OnlyTheTrayHotKeyFollowsTheKeyboardLayout)
{
    // Recorded on the key that types V in the default layout; the active layout types Ж.
    const ShortcutCombo hotKey{QStringLiteral("v"), 55, M::command | M::option};
    // The label is lower case, as an unshifted key types it; the results are expected in upper
    // case.
    const QString layoutLabel = QStringLiteral("ж");
    EXPECT_EQ(SD::displayText(ShortcutAction::menuBarPanel, hotKey, layoutLabel),
              QStringLiteral("Ctrl+Alt+Ж"));
    // Qt names no constant for this letter, so the expected key is the character's own Unicode
    // value.
    EXPECT_EQ(SD::menuKey(ShortcutAction::menuBarPanel, hotKey, layoutLabel),
              Qt::Key(QChar(u'Ж').unicode()));
    // The same combo and label under another action: the label is ignored and the stored v
    // decides.
    EXPECT_EQ(SD::displayText(ShortcutAction::sync, hotKey, layoutLabel),
              QStringLiteral("Ctrl+Alt+V"));
    EXPECT_EQ(SD::menuKey(ShortcutAction::sync, hotKey, layoutLabel), Qt::Key_V);
}

TEST(ShortcutDisplay, ModifiersMapToQtModifiers)
{
    // command becomes ControlModifier and control becomes MetaModifier, in line with the Ctrl and
    // Super labels.
    EXPECT_EQ(SD::eventModifiers(M::command | M::option | M::shift | M::control),
              Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    EXPECT_EQ(SD::eventModifiers({}), Qt::NoModifier);
}

TEST(ShortcutDisplay, TitlesAndDetailsAreInTheStringTable)
{
    for (ShortcutAction action : allShortcutActions()) {
        const QString title = SD::titleKey(action);
        // A result equal to the key counts as a missing entry, so each listed action needs a real
        // title, and a real detail where it has one.
        EXPECT_NE(l10n::text(title), title);
        if (const auto detail = SD::detailKey(action)) {
            EXPECT_NE(l10n::text(*detail), *detail);
        }
    }
    // A title key need not contain the action's name, so it has to be asked for and not put
    // together by hand.
    EXPECT_EQ(SD::titleKey(ShortcutAction::pasteClipboard), QStringLiteral("add.paste"));
    EXPECT_EQ(SD::detailKey(ShortcutAction::menuBarPanel),
              QStringLiteral("shortcuts.action.menuBarPanel.detail"));
    EXPECT_FALSE(SD::detailKey(ShortcutAction::sync));
}

} // namespace
} // namespace pinora
