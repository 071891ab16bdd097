#pragma once

#include <QFlags>
#include <QString>

#include <array>
#include <optional>

namespace pinora {

// The modifiers of a shortcut as the shortcut model stores them. On Linux "command" is
// the Ctrl key, "option" Alt, "control" the Super (Meta) key, "shift" Shift.
enum class ShortcutModifier { command = 1, shift = 2, option = 4, control = 8 };
Q_DECLARE_FLAGS(ShortcutModifiers, ShortcutModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShortcutModifiers)

// One keyboard shortcut: a key, the hardware key code it was recorded on (when it was
// recorded), and its modifiers.
struct ShortcutCombo {
    // One character, a key name ("left", "right", "up", "down", "return", "space", "tab",
    // "escape", "delete"), or empty for the digit-slot actions, which 1 to 9 complete.
    QString key;
    std::optional<int> keyCode;
    ShortcutModifiers modifiers;

    friend bool operator==(const ShortcutCombo&, const ShortcutCombo&) = default;
};

// What a shortcut can do. cardSlots and folderSlots are digit-slot actions.
enum class ShortcutAction {
    cardSlots,
    newTextCard,
    newImageCard,
    pasteClipboard,
    folderSlots,
    nextFolder,
    previousFolder,
    manageFolders,
    menuBarPanel,
    sync,
};

constexpr std::array<ShortcutAction, 10> allShortcutActions()
{
    return {ShortcutAction::cardSlots,      ShortcutAction::newTextCard,
            ShortcutAction::newImageCard,   ShortcutAction::pasteClipboard,
            ShortcutAction::folderSlots,    ShortcutAction::nextFolder,
            ShortcutAction::previousFolder, ShortcutAction::manageFolders,
            ShortcutAction::menuBarPanel,   ShortcutAction::sync};
}

} // namespace pinora
