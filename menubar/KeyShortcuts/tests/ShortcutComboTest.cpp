/*
 * Checks how a key press turns into a stored combination, how that combination survives JSON, and
 * how modifiers and action names convert. The KeyPressTest cases go through a KeyboardLayout on an
 * in-memory US keyboard, so character, key name and digit row come from the layout. The plain
 * tests hand ready-made input to the conversion functions and need no keyboard. A refused input
 * shows as an absent optional, which the tables compare like a normal result.
 */
#include "ShortcutCombo.h"
#include "KeyboardLayout.h"
#include "MemoryKeyboard.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace pinora {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShortcutCombo and outside the unnamed one below. An absent key code prints as "-", which no
// number can be mistaken for.
void PrintTo(const ShortcutCombo& combo, std::ostream* os)
{
    *os << '{' << combo.key.toStdString() << ", "
        << (combo.keyCode ? std::to_string(*combo.keyCode) : std::string("-")) << ", "
        << combo.modifiers.toInt() << '}';
}

namespace {

using M = ShortcutModifier;
// The Qt names and the stored names cross over: Ctrl is stored as M::command, while Super is
// stored as M::control. Alt becomes M::option.
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Super = Qt::MetaModifier;

// Evdev key codes of a US keyboard, as X11 reports them.
constexpr quint32 keyA = 38, keyN = 57, keyP = 33, keyBracketRight = 35, keyLeft = 113,
                  keyEscape = 9, keyF5 = 71, key1 = 10, key5 = 14, key0 = 19, keyKp5 = 84,
                  keySpace = 65;

// The layout holds a pointer to the keyboard, so the keyboard is declared first and destroyed
// last. The US map is set after both members exist, so the layout has to pick up a map that
// arrives after its construction.
class KeyPressTest : public ::testing::Test {
protected:
    KeyPressTest() { keyboard.setLayouts({MemoryKeyboard::usLayout()}); }
    MemoryKeyboard keyboard;
    KeyboardLayout layout{&keyboard};
};

TEST_F(KeyPressTest, KeyPressTurnsIntoCombination)
{
    // `digitsOnly` asks for a combination that stands for a whole digit row, which keeps the
    // modifiers and drops the key.
    struct Case {
        const char* what;
        quint32 keyCode;
        Qt::KeyboardModifiers modifiers;
        bool digitsOnly;
        std::optional<ShortcutCombo> expected;
    };
    // Shift alone does not make a shortcut; Ctrl, Alt or Super must be held. With Shift added, a
    // letter is still stored in lower case ("n"), but another key stores its shifted character:
    // key 35 gives "}", not "]". Ctrl+Alt+5 for a digit row gives an empty key and no key code,
    // since one value covers the row.
    const Case cases[] = {
        {"Shift+A alone", keyA, Shift, false, std::nullopt},
        {"plain A", keyA, {}, false, std::nullopt},
        {"Keypad flag is no modifier", keyA, Qt::KeypadModifier, false, std::nullopt},
        {"Super+A", keyA, Super, false, ShortcutCombo{"a", int(keyA), M::control}},
        {"Ctrl+Shift+N lower-cased", keyN, Ctrl | Shift, false,
         ShortcutCombo{"n", int(keyN), M::command | M::shift}},
        {"Ctrl+Shift+] types }", keyBracketRight, Ctrl | Shift, false,
         ShortcutCombo{"}", int(keyBracketRight), M::command | M::shift}},
        {"Ctrl+Left is named", keyLeft, Ctrl, false,
         ShortcutCombo{"left", int(keyLeft), M::command}},
        {"Ctrl+Escape is named", keyEscape, Ctrl, false,
         ShortcutCombo{"escape", int(keyEscape), M::command}},
        {"Ctrl+Space: name before character", keySpace, Ctrl, false,
         ShortcutCombo{"space", int(keySpace), M::command}},
        {"Ctrl+F5 types nothing", keyF5, Ctrl, false, std::nullopt},
        {"Ctrl+Alt+5 for a digit row", key5, Ctrl | Alt, true,
         ShortcutCombo{"", std::nullopt, M::command | M::option}},
        {"Ctrl+Alt+A for a digit row", keyA, Ctrl | Alt, true, std::nullopt},
        {"Ctrl+1 on a key", key1, Ctrl, false, ShortcutCombo{"1", int(key1), M::command}},
        {"Ctrl+P", keyP, Ctrl, false, ShortcutCombo{"p", int(keyP), M::command}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.comboFor(c.keyCode, c.modifiers, c.digitsOnly), c.expected) << c.what;
    }
}

TEST(ShortcutComboFrom, DigitRowByCharacterOrKeyCode)
{
    // The nine slot keys, 1 to 9. Zero has key code 19 and is left out, so it can pass neither by
    // code nor, with the text "à", by character.
    const QList<quint32> digits{10, 11, 12, 13, 14, 15, 16, 17, 18};
    // A keypad digit with Num Lock reports its number: only the modifiers are kept.
    EXPECT_EQ(ShortcutCombo::from({keyKp5, Ctrl, "5"}, true, digits, std::nullopt),
              (ShortcutCombo{"", std::nullopt, M::command}));
    // A layout whose digit row types other characters (French): the key code decides.
    EXPECT_EQ(ShortcutCombo::from({key1, Ctrl | Shift, "&"}, true, digits, std::nullopt),
              (ShortcutCombo{"", std::nullopt, M::command | M::shift}));
    // A key that is no slot key and types no number.
    EXPECT_EQ(ShortcutCombo::from({key0, Ctrl, "à"}, true, digits, std::nullopt), std::nullopt);
    // The same keypad key passed above because its text was "5". Without text nothing is left to
    // accept it, as code 84 is not in the list.
    EXPECT_EQ(ShortcutCombo::from({keyKp5, Ctrl, ""}, true, digits, std::nullopt), std::nullopt);
}

TEST_F(KeyPressTest, DigitKeysOfTheMainRowOnly)
{
    // List equality checks the order too: the first entry is the key of 1 and the last the key of
    // 9.
    EXPECT_EQ(layout.digitKeyCodes(), (QList<quint32>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_FALSE(layout.digitKeyCodes().contains(keyKp5));
    EXPECT_FALSE(layout.digitKeyCodes().contains(key0));
}

TEST(ShortcutComboJson, RoundTripAndTolerantReading)
{
    const ShortcutCombo recorded{"k", 45, M::control | M::option};
    EXPECT_EQ(ShortcutCombo::fromJson(recorded.toJson()), recorded);
    const ShortcutCombo digits{"", std::nullopt, M::command};
    // An absent key code is left out of the object, not written as null; the reader accepts both
    // forms.
    EXPECT_FALSE(digits.toJson().toObject().contains("keyCode"));
    EXPECT_EQ(ShortcutCombo::fromJson(digits.toJson()), digits);

    struct Case {
        const char* json;
        std::optional<ShortcutCombo> expected;
    };
    // A missing or null key code is fine, and unknown members are ignored. A missing key or
    // modifiers, or a value of the wrong type, refuses the whole combination: 1.5 is not rounded
    // and "26" is not converted. The unknown modifier bit 16 is kept as read.
    const Case cases[] = {
        {R"({"key":"e","modifiers":1})", ShortcutCombo{"e", std::nullopt, M::command}},
        {R"({"key":"e","keyCode":null,"modifiers":1,"extra":true})",
         ShortcutCombo{"e", std::nullopt, M::command}},
        {R"({"key":"e","keyCode":26,"modifiers":16})",
         ShortcutCombo{"e", 26, ShortcutModifiers::fromInt(16)}},
        {R"({"modifiers":1})", std::nullopt},
        {R"({"key":"e"})", std::nullopt},
        {R"({"key":5,"modifiers":1})", std::nullopt},
        {R"({"key":"e","modifiers":"1"})", std::nullopt},
        {R"({"key":"e","modifiers":1.5})", std::nullopt},
        {R"({"key":"e","keyCode":"26","modifiers":1})", std::nullopt},
    };
    for (const Case& c : cases) {
        // Text that does not parse gives an empty object, which would be refused as well, so the
        // refused rows need valid JSON to test what they describe.
        const QJsonObject object = QJsonDocument::fromJson(c.json).object();
        EXPECT_EQ(ShortcutCombo::fromJson(object), c.expected) << c.json;
    }
    EXPECT_EQ(ShortcutCombo::fromJson(QJsonValue("text")), std::nullopt);
}

TEST(ShortcutComboModel, EqualityHashAndModifierConversions)
{
    // The key code takes part in equality: the same letter recorded from a key and given without
    // one are two different values.
    const ShortcutCombo recorded{"v", 55, M::command};
    const ShortcutCombo typed{"v", std::nullopt, M::command};
    EXPECT_NE(recorded, typed);
    EXPECT_EQ(qHash(recorded), qHash(ShortcutCombo{"v", 55, M::command}));
    EXPECT_TRUE(typed.isSystemPaste());
    EXPECT_FALSE((ShortcutCombo{"v", std::nullopt, M::command | M::shift}).isSystemPaste());

    // Unknown bits stay in the raw value but never reach the keyboard.
    const ShortcutModifiers odd = ShortcutModifiers::fromInt(16 | 1);
    // The raw value is 16 + 1 = 17, so it differs from plain command, yet it converts to Ctrl
    // alone.
    EXPECT_NE(odd, ShortcutModifiers(M::command));
    EXPECT_EQ(ShortcutModifierSet::eventModifiers(odd), Qt::KeyboardModifiers(Ctrl));
    EXPECT_EQ(ShortcutModifierSet::fromEvent(Ctrl | Alt | Super | Shift | Qt::KeypadModifier),
              M::command | M::option | M::control | M::shift);
    // A hot key is registered by key code, so a combination without one converts to nothing.
    EXPECT_EQ(hotKeyFor(ShortcutCombo{"v", 55, M::command | M::option}), (HotKey{55, Ctrl | Alt}));
    EXPECT_EQ(hotKeyFor(typed), std::nullopt);
}

TEST(ShortcutActionModel, RawValuesAreExactCaseNames)
{
    // A round trip over the full action list catches an action whose name is missing from either
    // direction. These names are also the keys of the stored overrides, so renaming one would
    // orphan saved shortcuts.
    for (const ShortcutAction action : allShortcutActions())
        EXPECT_EQ(ShortcutActions::fromRawValue(ShortcutActions::rawValue(action)), action);
    EXPECT_EQ(ShortcutActions::rawValue(ShortcutAction::menuBarPanel), "menuBarPanel");
    EXPECT_EQ(ShortcutActions::fromRawValue("MenuBarPanel"), std::nullopt);
    EXPECT_EQ(ShortcutActions::fromRawValue("sync "), std::nullopt);
    EXPECT_TRUE(ShortcutActions::isDigitRow(ShortcutAction::cardSlots));
    EXPECT_TRUE(ShortcutActions::isDigitRow(ShortcutAction::folderSlots));
    EXPECT_FALSE(ShortcutActions::isDigitRow(ShortcutAction::sync));
    EXPECT_TRUE(ShortcutActions::isGlobal(ShortcutAction::menuBarPanel));
    EXPECT_FALSE(ShortcutActions::isGlobal(ShortcutAction::newTextCard));
}

} // namespace
} // namespace pinora
