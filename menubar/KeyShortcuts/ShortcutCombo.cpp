/*
 * Turns key presses into shortcut combinations, converts combinations to and from JSON, and maps
 * modifiers, named keys and actions to their stored forms through small tables. A recorded press
 * goes through ShortcutCombo::from, which translates the event modifiers first and then picks a
 * digit-slot, named-key or character combination. Reading JSON checks types and integer ranges
 * only; whether a combination is usable as a shortcut is left to the caller. The code holds no
 * mutable state, so the calls may come in any order.
 */
#include "ShortcutCombo.h"

#include <QHash>
#include <QJsonObject>

#include <xkbcommon/xkbcommon.h>

#include <cmath>

namespace pinora {
namespace {

struct ModifierPair {
    ShortcutModifier modifier;
    Qt::KeyboardModifier event;
};

// Both conversion directions walk this table, so a pair listed here works each way, and a modifier
// absent from it is dropped by both.
constexpr ModifierPair modifierPairs[] = {
    {ShortcutModifier::command, Qt::ControlModifier},
    {ShortcutModifier::shift, Qt::ShiftModifier},
    {ShortcutModifier::option, Qt::AltModifier},
    {ShortcutModifier::control, Qt::MetaModifier},
};

struct NamedKey {
    const char* name;
    quint32 keysym;
};

// "delete" is the key left of the digit row's end, Backspace on this desktop.
constexpr NamedKey namedKeys[] = {
    {"left", XKB_KEY_Left}, {"right", XKB_KEY_Right},   {"up", XKB_KEY_Up},
    {"down", XKB_KEY_Down}, {"return", XKB_KEY_Return}, {"space", XKB_KEY_space},
    {"tab", XKB_KEY_Tab},   {"escape", XKB_KEY_Escape}, {"delete", XKB_KEY_BackSpace},
};

// Indexed by the numeric value of ShortcutAction, so the order must follow the enum exactly. These
// texts are also the keys of the stored shortcuts: changing one makes shortcuts saved under the
// old text unknown on load.
constexpr const char* actionNames[] = {
    "cardSlots",  "newTextCard",    "newImageCard",  "pasteClipboard", "folderSlots",
    "nextFolder", "previousFolder", "manageFolders", "menuBarPanel",   "sync",
};

bool isShortcutCharacter(const QString& text)
{
    // A character outside the basic plane takes two UTF-16 units, so a pair that starts with a
    // high surrogate still counts as one character. Longer texts and empty ones are refused.
    if (text.size() != 1 && !(text.size() == 2 && text.at(0).isHighSurrogate()))
        return false;
    const uint codePoint = text.toUcs4().value(0);
    // Letters, numbers, punctuation and symbols qualify. Combining marks, separators and control
    // characters do not, so space and Return can become shortcuts only through their key names.
    switch (QChar::category(char32_t(codePoint))) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// Wider than 0 to 9: it also accepts letter-like and other numbers, such as a superscript two, but
// only when they fit in one UTF-16 unit.
bool isNumber(const QString& text)
{
    if (text.size() != 1)
        return false;
    const QChar::Category category = text.at(0).category();
    return category == QChar::Number_DecimalDigit || category == QChar::Number_Letter ||
           category == QChar::Number_Other;
}

std::optional<int> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles, so 3.0 passes and 3.5 is refused. The range is tested before
    // the cast because converting an out-of-range double to int is undefined. NaN is refused too,
    // since it never equals itself.
    if (std::trunc(number) != number || number < double(std::numeric_limits<int>::min()) ||
        number > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(number);
}

} // namespace

ShortcutModifiers ShortcutModifierSet::fromEvent(Qt::KeyboardModifiers modifiers)
{
    ShortcutModifiers result;
    for (const ModifierPair& pair : modifierPairs) {
        if (modifiers.testFlag(pair.event))
            result |= pair.modifier;
    }
    return result;
}

Qt::KeyboardModifiers ShortcutModifierSet::eventModifiers(ShortcutModifiers modifiers)
{
    Qt::KeyboardModifiers result;
    for (const ModifierPair& pair : modifierPairs) {
        if (modifiers.testFlag(pair.modifier))
            result |= pair.event;
    }
    return result;
}

bool ShortcutModifierSet::hasShortcutModifier(ShortcutModifiers modifiers)
{
    return modifiers.testAnyFlags(ShortcutModifier::command | ShortcutModifier::option |
                                  ShortcutModifier::control);
}

std::optional<ShortcutCombo> ShortcutCombo::from(const ShortcutKeyPress& press, bool digitsOnly,
                                                 const QList<quint32>& digitKeyCodes,
                                                 const std::optional<QString>& namedKey)
{
    const ShortcutModifiers modifiers = ShortcutModifierSet::fromEvent(press.modifiers);
    // Tested before anything else, so a bare or Shift-only press gives no combination, even for a
    // named key or a digit.
    if (!ShortcutModifierSet::hasShortcutModifier(modifiers))
        return std::nullopt;
    const QString characters = press.characters.toLower();
    if (digitsOnly) {
        // The typed text or the key code is enough. With Shift held, the 1 key may type "!", which
        // is no number, but its code still marks it as a digit key. For Ctrl+5 the result is an
        // empty key, no code and command alone, so one combination stands for the whole row.
        if (isNumber(characters) || digitKeyCodes.contains(press.keyCode))
            return ShortcutCombo{QString(), std::nullopt, modifiers};
        return std::nullopt;
    }
    // The name goes before the typed text because keys such as space or Return type nothing that
    // the character test accepts.
    if (namedKey)
        return ShortcutCombo{*namedKey, int(press.keyCode), modifiers};
    if (isShortcutCharacter(characters))
        return ShortcutCombo{characters, int(press.keyCode), modifiers};
    return std::nullopt;
}

bool ShortcutCombo::isSystemPaste() const
{
    // The set must be exactly command, so Ctrl+Shift+V is not a match. The key code plays no part.
    return key == QLatin1String("v") && modifiers == ShortcutModifiers(ShortcutModifier::command);
}

QJsonValue ShortcutCombo::toJson() const
{
    // The modifiers are written as the sum of their bits: Ctrl+Shift is 1 + 2 = 3. The enum values
    // are therefore part of the stored format and must stay as they are.
    QJsonObject object{{QStringLiteral("key"), key},
                       {QStringLiteral("modifiers"), modifiers.toInt()}};
    if (keyCode)
        object.insert(QStringLiteral("keyCode"), *keyCode);
    return object;
}

std::optional<ShortcutCombo> ShortcutCombo::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const auto modifiers = jsonInteger(object.value(QStringLiteral("modifiers")));
    if (!key.isString() || !modifiers)
        return std::nullopt;
    // The bits are taken over as they are, including ones no modifier uses. Such a bit would make
    // the set differ from an otherwise equal one, although eventModifiers ignores it.
    ShortcutCombo combo{key.toString(), std::nullopt, ShortcutModifiers::fromInt(*modifiers)};
    const QJsonValue keyCode = object.value(QStringLiteral("keyCode"));
    if (!keyCode.isUndefined() && !keyCode.isNull()) {
        // A code that is present but unreadable rejects the whole combination, so it is not
        // mistaken for one recorded without a code.
        combo.keyCode = jsonInteger(keyCode);
        if (!combo.keyCode)
            return std::nullopt;
    }
    return combo;
}

size_t qHash(const ShortcutCombo& combo, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, combo.key);
    // Whether a code exists is hashed apart from its value, since a missing code and code 0 both
    // contribute 0 on the next line but compare as unequal.
    seed = hash(seed, combo.keyCode.has_value());
    seed = hash(seed, combo.keyCode.value_or(0));
    return hash(seed, combo.modifiers.toInt());
}

std::optional<quint32> NamedKeys::keysym(const QString& name)
{
    // The comparison is case-sensitive: "left" is found, "Left" is not.
    for (const NamedKey& entry : namedKeys) {
        if (name == QLatin1String(entry.name))
            return entry.keysym;
    }
    return std::nullopt;
}

std::optional<QString> NamedKeys::name(quint32 keysym)
{
    for (const NamedKey& entry : namedKeys) {
        if (keysym == entry.keysym)
            return QString::fromLatin1(entry.name);
    }
    return std::nullopt;
}

bool NamedKeys::isNamed(const QString& name)
{
    return keysym(name).has_value();
}

QString ShortcutActions::rawValue(ShortcutAction action)
{
    // There is no bounds check, so the action must be one of the enum's own values.
    return QString::fromLatin1(actionNames[int(action)]);
}

std::optional<ShortcutAction> ShortcutActions::fromRawValue(const QString& raw)
{
    // Goes through rawValue for each action, so reading and writing share one table and cannot
    // drift apart.
    for (const ShortcutAction action : allShortcutActions()) {
        if (raw == rawValue(action))
            return action;
    }
    return std::nullopt;
}

bool ShortcutActions::isDigitRow(ShortcutAction action)
{
    return action == ShortcutAction::cardSlots || action == ShortcutAction::folderSlots;
}

bool ShortcutActions::isGlobal(ShortcutAction action)
{
    return action == ShortcutAction::menuBarPanel;
}

} // namespace pinora
