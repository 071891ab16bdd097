#include "X11Keyboard.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "XcbTestClient.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <memory>

using namespace pinora;

namespace {

using pinora::testing::xcbOwned;

// Another X client: types through XTest and grabs keys of its own.
class OtherClient : public pinora::testing::XcbTestClient {
public:
    void key(quint32 keyCode, bool down)
    {
        xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, xcb_keycode_t(keyCode),
                            XCB_CURRENT_TIME, root, 0, 0, 0);
        sync();
    }
    void tap(quint32 keyCode)
    {
        key(keyCode, true);
        key(keyCode, false);
    }

    bool grab(quint32 keyCode, uint16_t mask)
    {
        auto error = xcbOwned(
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, mask, xcb_keycode_t(keyCode),
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        return !error;
    }
    void ungrab(quint32 keyCode, uint16_t mask)
    {
        xcb_ungrab_key(c, xcb_keycode_t(keyCode), root, mask);
        sync();
    }
};

class X11KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isConnected());
        control = keyboard.keyCodeForKeysym(XKB_KEY_Control_L).value_or(0);
        alt = keyboard.keyCodeForKeysym(XKB_KEY_Alt_L).value_or(0);
        v = keyboard.keyCodeForKeysym(XKB_KEY_v).value_or(0);
        k = keyboard.keyCodeForKeysym(XKB_KEY_k).value_or(0);
        numLock = keyboard.keyCodeForKeysym(XKB_KEY_Num_Lock).value_or(0);
        ASSERT_TRUE(control && alt && v && k && numLock);
    }

    // Ctrl+Alt+key as a user types it.
    void type(quint32 key)
    {
        other.key(control, true);
        other.key(alt, true);
        other.key(key, true);
        other.key(key, false);
        other.key(alt, false);
        other.key(control, false);
    }

    // Everything the server sent the keyboard so far has been read and delivered.
    void settle()
    {
        keyboard.translators(false);
        QCoreApplication::processEvents();
    }

    X11Keyboard keyboard;
    OtherClient other;
    quint32 control = 0, alt = 0, v = 0, k = 0, numLock = 0;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
};

TEST_F(X11KeyboardTest, HotKeyFiresOncePerPressWhateverTheLocks)
{
    QSignalSpy pressed(&keyboard, &KeyboardPlatform::hotKeyPressed);
    ASSERT_TRUE(keyboard.registerHotKey({v, ctrlAlt}));
    EXPECT_TRUE(keyboard.registerHotKey({v, ctrlAlt})); // already it

    type(v);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() >= 1; }));

    other.tap(numLock);
    type(v);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() >= 2; }));
    other.tap(numLock);

    type(k); // not ours
    settle();
    EXPECT_EQ(pressed.count(), 2);

    keyboard.unregisterHotKey();
    type(v);
    settle();
    EXPECT_EQ(pressed.count(), 2);
}

TEST_F(X11KeyboardTest, CombinationHeldElsewhereIsRefusedWhole)
{
    QSignalSpy pressed(&keyboard, &KeyboardPlatform::hotKeyPressed);
    ASSERT_TRUE(keyboard.registerHotKey({k, ctrlAlt}));

    // The other client holds only the Num Lock variant of Ctrl+Alt+V.
    const uint16_t ctrlAltMask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    ASSERT_TRUE(other.grab(v, ctrlAltMask | XCB_MOD_MASK_2));
    EXPECT_FALSE(keyboard.registerHotKey({v, ctrlAlt}));

    // None of the variants we did get is left behind…
    EXPECT_TRUE(other.grab(v, ctrlAltMask));
    EXPECT_TRUE(other.grab(v, ctrlAltMask | XCB_MOD_MASK_LOCK));
    other.ungrab(v, XCB_MOD_MASK_ANY);
    // …and the earlier hot key still works.
    type(k);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 1; }));

    // Once free, it can be taken; then the other client is refused in turn, and our old
    // combination is free again.
    ASSERT_TRUE(keyboard.registerHotKey({v, ctrlAlt}));
    EXPECT_FALSE(other.grab(v, ctrlAltMask | XCB_MOD_MASK_LOCK));
    EXPECT_TRUE(other.grab(k, ctrlAltMask));
}

} // namespace
