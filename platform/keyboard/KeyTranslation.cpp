/*
 * Maps key codes to text and back through a list of KeyTranslator objects. translate is the step
 * the other lookups build on, and it gives an empty string for a code outside the keymap.
 * keyCodeProducing and characters take the translators in list order, each first with no modifier
 * and then with the command state, so earlier matches come first.
 */
#include "KeyTranslation.h"

namespace pinora::KeyTranslation {
namespace {

constexpr KeyState searchedStates[] = {KeyState::none, KeyState::command};

} // namespace

bool isPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Goes by code points, so a character stored as two surrogates is judged as one.
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || QChar::isSpace(c) ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

QString translate(const KeyTranslator& translator, qint64 keyCode, KeyState state)
{
    // Stored shortcuts may carry any number; only codes of the keymap translate.
    if (!translator.keysym || keyCode < qint64(translator.minKeyCode) ||
        keyCode > qint64(translator.maxKeyCode))
        return {};
    // The range check makes this narrowing exact; without it 4294967334 would turn into key code
    // 38.
    return keysymText(translator.keysym(quint32(keyCode), state));
}

std::optional<quint32> keyCodeProducing(const QList<KeyTranslator>& translators,
                                        const QString& character, std::optional<quint32> preferred)
{
    const QString wanted = character.toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const KeyTranslator& translator : translators) {
        for (const KeyState state : searchedStates) {
            // Matches are collected in full because the preferred key may come after the first: if
            // 24 and 38 match, a preferred 38 wins, otherwise 24 is returned. A preferred key that
            // matches only in a later state or translator is not considered.
            QList<quint32> found;
            for (quint32 key = translator.minKeyCode; key <= translator.maxKeyCode; ++key) {
                if (translate(translator, key, state).toLower() == wanted)
                    found.append(key);
            }
            if (found.isEmpty())
                continue;
            if (preferred && found.contains(*preferred))
                return preferred;
            return found.first();
        }
    }
    return std::nullopt;
}

QStringList characters(const QList<KeyTranslator>& translators, qint64 keyCode)
{
    QStringList result;
    for (const KeyTranslator& translator : translators) {
        for (const KeyState state : searchedStates) {
            const QString text = translate(translator, keyCode, state).toLower();
            if (isPrintable(text) && !result.contains(text))
                result.append(text);
        }
    }
    return result;
}

std::optional<QString> label(const QList<KeyTranslator>& translators, qint64 keyCode)
{
    for (const KeyTranslator& translator : translators) {
        const QString text = translate(translator, keyCode, KeyState::none);
        if (isPrintable(text))
            return text;
    }
    return std::nullopt;
}

} // namespace pinora::KeyTranslation
