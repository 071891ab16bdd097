/*
 * Global hot keys are registered and released through a MenuBarController whose only service is an
 * in-memory keyboard. Each test hands the controller a combination and then reads the keyboard's
 * count of attempts and its current registration, which tells a refusal by the controller from one
 * by the keyboard. The controller holds one hot key at a time, keeps it when a new one is refused,
 * and gives it up on request or on destruction.
 */
#include "MenuBarController.h"

#include "KeyboardLayout.h"
#include "LogCapture.h"
#include "MemoryKeyboard.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

using M = ShortcutModifier;

// The hot-key half of the controller, over a keyboard in memory that other programs share.
struct HotKeys : ::testing::Test {
    // This body runs after the members are built, so the controller already exists when the layout
    // arrives.
    HotKeys() { keyboard.setLayouts({MemoryKeyboard::usLayout()}); }
    static MenuBarController::Services over(KeyboardPlatform& keyboard)
    {
        MenuBarController::Services services;
        services.keyboard = &keyboard;
        return services;
    }
    // The key text is the same for every combination; the tests vary only the key code and the
    // modifiers.
    ShortcutCombo combo(quint32 keyCode, ShortcutModifiers modifiers)
    {
        return {QStringLiteral("v"), int(keyCode), modifiers};
    }

    MemoryKeyboard keyboard;
    MenuBarController::Services services = over(keyboard);
    MenuBarController controller{services};
};

// Asking again for the combination already held succeeds without going to the keyboard, so the
// attempt count stays at 1.
TEST_F(HotKeys, TheSameComboIsRegisteredOnceAndReportedBothTimes)
{
    EXPECT_TRUE(controller.registerHotKey(combo(55, M::command | M::option)));
    EXPECT_TRUE(controller.registerHotKey(combo(55, M::command | M::option)));
    EXPECT_EQ(keyboard.registrationAttempts(), 1);
}

TEST_F(HotKeys, ACombinationAnotherProgramHoldsKeepsTheEarlierOne)
{
    ASSERT_TRUE(controller.registerHotKey(combo(55, M::command | M::option)));
    // This is what combo(56, command and option) becomes on the keyboard: command maps to Control
    // and option to Alt.
    const HotKey taken{56, Qt::ControlModifier | Qt::AltModifier};
    keyboard.setTakenElsewhere({taken});
    EXPECT_FALSE(controller.registerHotKey(combo(56, M::command | M::option)));
    EXPECT_EQ(keyboard.registered(), (HotKey{55, Qt::ControlModifier | Qt::AltModifier}));
}

// A refused grab is logged by what the X server answered: only BadAccess says that another
// program holds the combination.
TEST_F(HotKeys, ARefusalIsLoggedByItsCause)
{
    struct Case {
        std::optional<int> xError;
        QString line;
    };
    const Case cases[] = {
        {MemoryKeyboard::badAccess,
         "global shortcut registration failed (10): another app may already own it"},
        {2, "global shortcut registration failed (2): the X server refused the grab (BadValue)"},
        {11, "global shortcut registration failed (11): the X server refused the grab (BadAlloc)"},
    };
    // The same combination can be used in each round because a refused one is not remembered as
    // held. The log capture is local to the round, so each sees one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        pinora::testing::LogCapture log;
        keyboard.refuseWith(c.xError);
        EXPECT_FALSE(controller.registerHotKey(combo(55, M::command | M::option)));
        EXPECT_EQ(log.lines("menubar"), QStringList{c.line});
    }
}

// A combination needs a key code and a modifier other than Shift. One that lacks either is turned
// down before the keyboard is asked.
TEST_F(HotKeys, CombosThatCannotBeAHotKeyAreRefusedWithoutAsking)
{
    EXPECT_FALSE(controller.registerHotKey({QStringLiteral("v"), std::nullopt, M::command}));
    EXPECT_FALSE(controller.registerHotKey(combo(55, {})));
    EXPECT_FALSE(controller.registerHotKey(combo(55, M::shift)));
    EXPECT_EQ(keyboard.registrationAttempts(), 0);
}

// Releasing also forgets the combination: the second request reaches the keyboard again, which
// makes two attempts.
TEST_F(HotKeys, UnregisteringLetsGoAndAllowsTheSameComboAgain)
{
    ASSERT_TRUE(controller.registerHotKey(combo(55, M::command | M::option)));
    controller.unregisterHotKey();
    EXPECT_FALSE(keyboard.registered());
    EXPECT_TRUE(controller.registerHotKey(combo(55, M::command | M::option)));
    EXPECT_EQ(keyboard.registrationAttempts(), 2);
}

TEST_F(HotKeys, TheControllerLetsGoOfTheHotKeyWhenItGoes)
{
    {
        // The fixture's own controller registers nothing here, so the empty keyboard after this
        // scope is the doing of the destructor.
        MenuBarController rebuilt{services};
        ASSERT_TRUE(rebuilt.registerHotKey(combo(57, M::command | M::option)));
    }
    EXPECT_FALSE(keyboard.registered());
}

} // namespace
