/*
 * Turns stored shortcuts into display text, Qt key sequences and string-table keys. Two constant
 * tables drive it, one for named keys and one for modifiers; a key missing from the first is
 * treated as a single character. Window shortcuts use the recorded key alone, while display text
 * and menu shortcuts can take the layout's character for the tray panel action. No state is kept
 * between calls.
 */
#include "ShortcutDisplay.h"

#include <QStringList>

namespace pinora {
namespace {

struct NamedKey {
    const char* name;
    Qt::Key key;
    const char* label;
};

// Key and label sit in one row, so what is shown and what is matched stay in step. The name
// "delete" stands for Backspace.
constexpr NamedKey namedKeys[] = {
    {"left", Qt::Key_Left, "Left"},
    {"right", Qt::Key_Right, "Right"},
    {"up", Qt::Key_Up, "Up"},
    {"down", Qt::Key_Down, "Down"},
    {"return", Qt::Key_Return, "Return"},
    {"space", Qt::Key_Space, "Space"},
    {"tab", Qt::Key_Tab, "Tab"},
    {"escape", Qt::Key_Escape, "Esc"},
    {"delete", Qt::Key_Backspace, "Backspace"},
};

// The pointer leads into the constant table, so it stays valid for the whole run; null means the
// name is not listed.
const NamedKey* findNamed(const QString& name)
{
    for (const NamedKey& entry : namedKeys) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

struct ModifierName {
    ShortcutModifier modifier;
    const char* label;
};

// The order Linux desktops write modifiers in.
constexpr ModifierName modifierNames[] = {
    {ShortcutModifier::command, "Ctrl"},
    {ShortcutModifier::option, "Alt"},
    {ShortcutModifier::shift, "Shift"},
    {ShortcutModifier::control, "Super"},
};

// The Qt key a single character types: letters without their case, other characters
// by their code, which is how Qt numbers its keys.
std::optional<Qt::Key> characterKey(const QString& character)
{
    // Size counts UTF-16 units, so a character stored as a surrogate pair is refused along with
    // empty and longer strings.
    if (character.size() != 1)
        return std::nullopt;
    const QChar c = character.at(0);
    // A literal space is refused here; the space bar is reached through the name "space".
    if (c.isSpace() || c.category() == QChar::Other_Control)
        return std::nullopt;
    // Both "v" and "V" become 0x56, which is Qt::Key_V.
    return Qt::Key(c.toUpper().unicode());
}

// The character the key part is made from: the layout's for the tray panel's hot key.
QString keyCharacter(ShortcutAction action, const ShortcutCombo& combo,
                     const std::optional<QString>& layoutKeyLabel)
{
    // A missing or empty layout label falls back to the recorded key.
    if (action == ShortcutAction::menuBarPanel && layoutKeyLabel && !layoutKeyLabel->isEmpty())
        return *layoutKeyLabel;
    return combo.key;
}

} // namespace

QString ShortcutDisplay::modifierPrefix(ShortcutModifiers modifiers)
{
    QString prefix;
    // Table order decides the output, not the flags' bit values: control with command gives
    // "Ctrl+Super+".
    for (const ModifierName& entry : modifierNames) {
        if (modifiers.testFlag(entry.modifier))
            prefix += QLatin1String(entry.label) + QLatin1Char('+');
    }
    return prefix;
}

Qt::KeyboardModifiers ShortcutDisplay::eventModifiers(ShortcutModifiers modifiers)
{
    return ShortcutModifierSet::eventModifiers(modifiers);
}

std::optional<Qt::Key> ShortcutDisplay::namedKey(const QString& name)
{
    if (const NamedKey* entry = findNamed(name))
        return entry->key;
    return std::nullopt;
}

std::optional<QString> ShortcutDisplay::namedKeyLabel(const QString& name)
{
    if (const NamedKey* entry = findNamed(name))
        return QString::fromLatin1(entry->label);
    return std::nullopt;
}

std::optional<Qt::Key> ShortcutDisplay::keyEquivalent(const ShortcutCombo& combo)
{
    // Names go first, since characterKey would refuse "left" for its length.
    if (auto named = namedKey(combo.key))
        return named;
    return characterKey(combo.key);
}

QKeySequence ShortcutDisplay::keySequence(const std::optional<ShortcutCombo>& combo)
{
    if (!combo)
        return {};
    const auto key = keyEquivalent(*combo);
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(eventModifiers(combo->modifiers), *key));
}

QStringList ShortcutDisplay::keySequences(const std::optional<ShortcutCombo>& combo)
{
    const QKeySequence primary = keySequence(combo);
    // A missing combo also yields an empty sequence, so combo can be dereferenced from here on.
    if (primary.isEmpty())
        return {};
    QStringList sequences{primary.toString()};
    const bool shifted = combo->modifiers.testFlag(ShortcutModifier::shift);
    const bool symbol =
        combo->key.size() == 1 && !combo->key.at(0).isLetterOrNumber() && !namedKey(combo->key);
    if (shifted && symbol) {
        // Works on a copy with Shift removed. For command, shift and "{" the list becomes
        // "Ctrl+Shift+{", then "Ctrl+{".
        ShortcutCombo unshifted = *combo;
        unshifted.modifiers.setFlag(ShortcutModifier::shift, false);
        sequences.append(keySequence(unshifted).toString());
    }
    return sequences;
}

QString ShortcutDisplay::displayText(ShortcutAction action, const ShortcutCombo& combo,
                                     const std::optional<QString>& layoutKeyLabel)
{
    QString keyPart;
    // An empty key marks a digit-slot action, so command alone reads "Ctrl+1–9". A named key comes
    // next and takes its label even when a layout label was passed.
    if (combo.key.isEmpty())
        keyPart = QStringLiteral("1\u20139");
    else if (auto label = namedKeyLabel(combo.key))
        keyPart = *label;
    else
        keyPart = keyCharacter(action, combo, layoutKeyLabel).toUpper();
    return modifierPrefix(combo.modifiers) + keyPart;
}

std::optional<Qt::Key> ShortcutDisplay::menuKey(ShortcutAction action, const ShortcutCombo& combo,
                                                const std::optional<QString>& layoutKeyLabel)
{
    if (auto named = namedKey(combo.key))
        return named;
    // Checked before the layout label is consulted; otherwise a label could give a key to a tray
    // panel combo that has none.
    if (combo.key.isEmpty())
        return std::nullopt;
    // characterKey raises the case again, so the resulting key code is the same for either case. A
    // layout label of several characters gives no key.
    return characterKey(keyCharacter(action, combo, layoutKeyLabel).toLower());
}

QKeySequence ShortcutDisplay::menuShortcut(ShortcutAction action, const ShortcutCombo& combo,
                                           const std::optional<QString>& layoutKeyLabel)
{
    const auto key = menuKey(action, combo, layoutKeyLabel);
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(eventModifiers(combo.modifiers), *key));
}

QString ShortcutDisplay::titleKey(ShortcutAction action)
{
    // Actions that also exist as commands elsewhere use keys outside the "shortcuts.action."
    // group, so a key cannot be built from the action's name.
    switch (action) {
    case ShortcutAction::cardSlots:
        return QStringLiteral("shortcuts.action.cardSlots");
    case ShortcutAction::newTextCard:
        return QStringLiteral("command.newTextCard");
    case ShortcutAction::newImageCard:
        return QStringLiteral("command.newImageCard");
    case ShortcutAction::pasteClipboard:
        return QStringLiteral("add.paste");
    case ShortcutAction::folderSlots:
        return QStringLiteral("shortcuts.action.folderSlots");
    case ShortcutAction::nextFolder:
        return QStringLiteral("shortcuts.action.nextFolder");
    case ShortcutAction::previousFolder:
        return QStringLiteral("shortcuts.action.previousFolder");
    case ShortcutAction::manageFolders:
        return QStringLiteral("folders.manage");
    case ShortcutAction::menuBarPanel:
        return QStringLiteral("shortcuts.action.menuBarPanel");
    case ShortcutAction::sync:
        return QStringLiteral("command.sync");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<QString> ShortcutDisplay::detailKey(ShortcutAction action)
{
    // The detail key extends the title key, as in "shortcuts.action.cardSlots.detail". An action
    // not listed here has no detail text.
    switch (action) {
    case ShortcutAction::cardSlots:
    case ShortcutAction::folderSlots:
    case ShortcutAction::menuBarPanel:
        return titleKey(action) + QStringLiteral(".detail");
    default:
        return std::nullopt;
    }
}

} // namespace pinora
