#pragma once

#include "ShortcutCombo.h"

#include <QKeySequence>
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

// How shortcuts read and act on Linux: modifier names joined to the key with "+", in the
// fixed order Ctrl, Alt, Shift, Super ("Ctrl+Alt+V"), keys named as the desktop names
// them ("Return", "Left"), and Qt key sequences for windows and menus.
namespace pinora::ShortcutDisplay {

// "Ctrl+Alt+" for command and option; empty for no modifiers.
QString modifierPrefix(ShortcutModifiers modifiers);
Qt::KeyboardModifiers eventModifiers(ShortcutModifiers modifiers);

// The Qt key of a key name ("return" → Return), exact lower-case names only.
std::optional<Qt::Key> namedKey(const QString& name);
// The desktop's label of a key name ("return" → "Return").
std::optional<QString> namedKeyLabel(const QString& name);

// A named key, or a key of exactly one character as recorded; nothing otherwise (no key,
// several characters).
std::optional<Qt::Key> keyEquivalent(const ShortcutCombo& combo);
// The shortcut a window attaches for `combo`; empty when there is no key equivalent.
QKeySequence keySequence(const std::optional<ShortcutCombo>& combo);
// Every sequence a press of `combo` arrives as, keySequence's first. X11 reports a symbol
// typed with Shift as that symbol without Shift (Ctrl+Shift+[ comes as "Ctrl+{"), so a
// combination of Shift and a symbol that is neither a letter nor a digit is also matched
// that way. Empty when there is no key equivalent.
QStringList keySequences(const std::optional<ShortcutCombo>& combo);

// The text shown for an action's shortcut. `layoutKeyLabel` is what the combo's key code
// types in the current keyboard layout; only the tray panel's hot key uses it, since it
// is the one shortcut recorded by key position.
QString displayText(ShortcutAction action, const ShortcutCombo& combo,
                    const std::optional<QString>& layoutKeyLabel = std::nullopt);

// The key a menu item shows and answers to: a named key, or the (layout) character in
// lower case when it is one character; nothing for digit-slot actions.
std::optional<Qt::Key> menuKey(ShortcutAction action, const ShortcutCombo& combo,
                               const std::optional<QString>& layoutKeyLabel = std::nullopt);
// The menu item's shortcut: menuKey with the combo's modifiers; empty without a key.
QKeySequence menuShortcut(ShortcutAction action, const ShortcutCombo& combo,
                          const std::optional<QString>& layoutKeyLabel = std::nullopt);

// Keys into the string table.
QString titleKey(ShortcutAction action);
std::optional<QString> detailKey(ShortcutAction action);

} // namespace pinora::ShortcutDisplay
