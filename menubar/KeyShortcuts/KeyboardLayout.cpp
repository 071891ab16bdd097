/*
 * Answers what the keys type and which key gives a text or symbol by asking the platform keyboard
 * on each call and handing its translators to KeyTranslation. No answer is cached; the only state
 * kept besides the keyboard pointer is a counter raised at each layout switch. For recording,
 * comboFor gathers the typed text, the digit keys and the key's name, and leaves the verdict to
 * ShortcutCombo::from.
 */
#include "KeyboardLayout.h"

#include "KeyTranslation.h"

#include <xkbcommon/xkbcommon.h>

namespace pinora {

KeyboardLayout::KeyboardLayout(KeyboardPlatform* keyboard, QObject* parent)
    : QObject(parent), m_keyboard(keyboard)
{
    if (keyboard) {
        connect(keyboard, &KeyboardPlatform::layoutChanged, this, [this] {
            ++m_revision;
            emit revisionChanged();
        });
    }
}

QList<KeyTranslator> KeyboardLayout::translators(bool asciiCapableFirst) const
{
    // The guarded pointer turns null when the keyboard is destroyed, so later questions get an
    // empty list instead of a dangling access.
    return m_keyboard ? m_keyboard->translators(asciiCapableFirst) : QList<KeyTranslator>();
}

std::optional<quint32> KeyboardLayout::keyCode(const QString& character,
                                               std::optional<quint32> preferred) const
{
    return KeyTranslation::keyCodeProducing(translators(false), character, preferred);
}

QStringList KeyboardLayout::characters(qint64 keyCode) const
{
    return KeyTranslation::characters(translators(false), keyCode);
}

std::optional<QString> KeyboardLayout::layoutKeyLabel(const ShortcutCombo& combo) const
{
    if (!combo.keyCode || combo.key.isEmpty() || NamedKeys::isNamed(combo.key))
        return std::nullopt;
    return KeyTranslation::label(translators(true), *combo.keyCode);
}

std::optional<quint32> KeyboardLayout::namedKeyCode(const QString& name) const
{
    const auto keysym = NamedKeys::keysym(name);
    if (!keysym || !m_keyboard)
        return std::nullopt;
    return m_keyboard->keyCodeForKeysym(*keysym);
}

std::optional<QString> KeyboardLayout::namedKeyAt(quint32 keyCode) const
{
    const QList<KeyTranslator> active = translators(false);
    if (active.isEmpty() || !active.first().keysym)
        return std::nullopt;
    const KeyTranslator& translator = active.first();
    // The symbol is looked up only for codes inside the translator's own range, both ends
    // included.
    if (keyCode < translator.minKeyCode || keyCode > translator.maxKeyCode)
        return std::nullopt;
    return NamedKeys::name(translator.keysym(keyCode, KeyState::none));
}

QList<quint32> KeyboardLayout::digitKeyCodes() const
{
    QList<quint32> codes;
    if (!m_keyboard)
        return codes;
    // The symbols for 1 to 9 are consecutive, so counting up visits them in digit order. A digit
    // without a key is skipped, so a position in the list need not match its digit.
    for (quint32 keysym = XKB_KEY_1; keysym <= XKB_KEY_9; ++keysym) {
        if (const auto code = m_keyboard->keyCodeForKeysym(keysym))
            codes.append(*code);
    }
    return codes;
}

ShortcutKeyPress KeyboardLayout::keyPress(quint32 keyCode, Qt::KeyboardModifiers modifiers) const
{
    ShortcutKeyPress press{keyCode, modifiers, {}};
    const QList<KeyTranslator> active = translators(false);
    if (!active.isEmpty()) {
        // Ctrl, Alt and Super are left out of the state, so Ctrl+C is looked up as plain "c".
        const KeyState state =
            modifiers.testFlag(Qt::ShiftModifier) ? KeyState::shift : KeyState::none;
        press.characters = KeyTranslation::translate(active.first(), keyCode, state);
    }
    return press;
}

std::optional<ShortcutCombo>
KeyboardLayout::comboFor(quint32 keyCode, Qt::KeyboardModifiers modifiers, bool digitsOnly) const
{
    return ShortcutCombo::from(keyPress(keyCode, modifiers), digitsOnly, digitKeyCodes(),
                               namedKeyAt(keyCode));
}

std::optional<HotKey> hotKeyFor(const ShortcutCombo& combo)
{
    // A stored code may be negative, and the unsigned cast below would turn -1 into 4294967295.
    if (!combo.keyCode || *combo.keyCode < 0)
        return std::nullopt;
    return HotKey{quint32(*combo.keyCode), ShortcutModifierSet::eventModifiers(combo.modifiers)};
}

} // namespace pinora
