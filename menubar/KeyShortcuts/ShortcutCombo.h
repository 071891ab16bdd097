#pragma once

#include <QFlags>
#include <QJsonValue>
#include <QString>
#include <Qt>

#include <array>
#include <optional>

namespace pinora {

// The modifiers of a shortcut as the shortcut model stores them. On Linux "command" is
// the Ctrl key, "option" Alt, "control" the Super key, "shift" Shift.
enum class ShortcutModifier { command = 1, shift = 2, option = 4, control = 8 };
Q_DECLARE_FLAGS(ShortcutModifiers, ShortcutModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShortcutModifiers)

namespace ShortcutModifierSet {
// The shortcut modifiers held in a key event; Caps Lock, Num Lock and keypad flags are
// not among them.
ShortcutModifiers fromEvent(Qt::KeyboardModifiers modifiers);
// The key-event modifiers of a set; bits other than the four members are dropped.
Qt::KeyboardModifiers eventModifiers(ShortcutModifiers modifiers);
// Whether the set holds Ctrl, Alt or Super: Shift alone never makes a shortcut.
bool hasShortcutModifier(ShortcutModifiers modifiers);
} // namespace ShortcutModifierSet

// One key press as the shortcut recorder sees it: the X11 key code, the modifiers held,
// and what the key types with the modifiers other than Shift ignored.
struct ShortcutKeyPress {
    quint32 keyCode = 0;
    Qt::KeyboardModifiers modifiers;
    QString characters;
};

// One keyboard shortcut: a key, the hardware key code it was recorded on (when it was
// recorded), and its modifiers.
struct ShortcutCombo {
    // One character, a key name ("left", "right", "up", "down", "return", "space", "tab",
    // "escape", "delete"), or empty for the digit-slot actions, which 1 to 9 complete.
    QString key;
    std::optional<int> keyCode;
    ShortcutModifiers modifiers;

    friend bool operator==(const ShortcutCombo&, const ShortcutCombo&) = default;

    // The combination a key press stands for, or none. `digitsOnly` is the target
    // action's isDigitRow: only the modifiers are kept, completed by the digit keys.
    // `digitKeyCodes` are the key codes of the digits 1 to 9 of the main row, and
    // `namedKey` names the key of a key code ("left") when it is one of the named keys.
    static std::optional<ShortcutCombo> from(const ShortcutKeyPress& press, bool digitsOnly,
                                             const QList<quint32>& digitKeyCodes,
                                             const std::optional<QString>& namedKey);

    // Plain Ctrl+V: the desktop's own paste.
    bool isSystemPaste() const;

    // {"key": …, "keyCode": … (only when present), "modifiers": …}
    QJsonValue toJson() const;
    // None when "key" or "modifiers" is missing or of the wrong type, or "keyCode" is
    // neither absent, null nor an integer.
    static std::optional<ShortcutCombo> fromJson(const QJsonValue& value);
};

size_t qHash(const ShortcutCombo& combo, size_t seed = 0);

// The keys a shortcut may name instead of a character, in the names stored.
namespace NamedKeys {
// The key symbol of a name, or none.
std::optional<quint32> keysym(const QString& name);
// The name of a key symbol, or none.
std::optional<QString> name(quint32 keysym);
bool isNamed(const QString& name);
} // namespace NamedKeys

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

namespace ShortcutActions {
// The stored name of an action, its case name.
QString rawValue(ShortcutAction action);
// The action of a stored name, compared exactly; none for any other text.
std::optional<ShortcutAction> fromRawValue(const QString& raw);
// The digit-slot families, whose combination holds modifiers only.
bool isDigitRow(ShortcutAction action);
// The one action registered as a global hot key.
bool isGlobal(ShortcutAction action);
} // namespace ShortcutActions

} // namespace pinora
