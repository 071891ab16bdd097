#include "KeyboardLayout.h"
#include "MemoryDefaultsSuite.h"
#include "ShortcutStore.h"
#include "X11AutoPaste.h"
#include "X11Keyboard.h"

#include "TestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

using namespace pinora;

namespace {

// Evdev key codes: the same physical keys on every layout.
constexpr quint32 keyV = 55, keyK = 45, keyY = 29, keyZ = 52, keyPeriod = 60, keyGrave = 49,
                  keyEqual = 21, keySpace = 65;

// Locks the keyboard group from another client, as a layout switch would.
void lockGroup(int group)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::free(xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, uint8_t(group), 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

class KeyboardLayoutX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("setxkbmap").isEmpty())
            GTEST_SKIP() << "setxkbmap is not installed (x11-xkb-utils)";
        ASSERT_TRUE(keyboard.isConnected());
    }

    // Loads a layout the way the desktop's layout settings do, and waits until the
    // keyboard has seen the new map.
    void useLayouts(const QStringList& arguments)
    {
        const int before = layout.revision();
        ASSERT_EQ(QProcess::execute("setxkbmap", arguments), 0)
            << arguments.join(' ').toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return layout.revision() > before; }));
    }

    QStringList characters(quint32 keyCode) const { return layout.characters(keyCode); }
    std::optional<QString> label(quint32 keyCode, const QString& key = "x") const
    {
        return layout.layoutKeyLabel(ShortcutCombo{key, int(keyCode), ShortcutModifier::command});
    }

    X11Keyboard keyboard;
    KeyboardLayout layout{&keyboard};
    X11AutoPaste autoPaste;
};

TEST_F(KeyboardLayoutX11Test, UsLayout)
{
    useLayouts({"-layout", "us"});
    EXPECT_EQ(layout.keyCode("v", keyV), keyV);
    EXPECT_EQ(layout.keyCode("V"), keyV);
    EXPECT_EQ(characters(keyV), QStringList{"v"});
    EXPECT_EQ(characters(keySpace), QStringList()); // a space is not printable
    EXPECT_EQ(label(keySpace, "space"), std::nullopt);
    EXPECT_EQ(label(keyV), "v");
    EXPECT_EQ(layout.namedKeyAt(keySpace), "space");
    EXPECT_EQ(layout.digitKeyCodes(), (QList<quint32>{10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(layout.comboFor(keyV, Qt::ControlModifier | Qt::ShiftModifier, false),
              (ShortcutCombo{"v", int(keyV), ShortcutModifier::command | ShortcutModifier::shift}));
    EXPECT_EQ(characters(9999), QStringList()); // outside the keymap
    EXPECT_EQ(autoPaste.keyCodeFor("v", std::nullopt), layout.keyCode("v"));
}

TEST_F(KeyboardLayoutX11Test, DvorakMovesTheHotKey)
{
    useLayouts({"-layout", "us", "-variant", "dvorak"});
    EXPECT_EQ(layout.keyCode("v", keyV), keyPeriod);
    EXPECT_EQ(characters(keyV), QStringList{"k"});
    EXPECT_EQ(autoPaste.keyCodeFor("v", keyV), keyPeriod);

    MemoryDefaultsSuite defaults;
    ShortcutStore store(&defaults, &layout);
    EXPECT_EQ(store.combo(ShortcutAction::menuBarPanel).keyCode, int(keyPeriod));
    // The usual V key types K here, and Ctrl+K is free.
    EXPECT_FALSE(store.isReservedBySystem({"k", int(keyV), ShortcutModifier::command}));
    // The key of US "k" types "t" here: Ctrl with it is Ctrl+T, whatever its recorded text.
    EXPECT_TRUE(
        store.isReservedBySystem({QString::fromUtf8("é"), int(keyK), ShortcutModifier::command}));
}

TEST_F(KeyboardLayoutX11Test, GermanDeadKeysShowTheirAccent)
{
    useLayouts({"-layout", "de"});
    EXPECT_EQ(layout.keyCode("z"), keyY);
    EXPECT_EQ(layout.keyCode("y"), keyZ);
    EXPECT_EQ(label(keyGrave), "^");
    EXPECT_TRUE(characters(keyGrave).contains("^"));
    EXPECT_EQ(label(keyEqual), QString::fromUtf8("´"));
    EXPECT_EQ(autoPaste.keyCodeFor("z", std::nullopt), keyY);
}

TEST_F(KeyboardLayoutX11Test, RussianWithUsFollowsTheGroupSwitch)
{
    useLayouts({"-layout", "ru,us"});
    lockGroup(0);
    // No key of the Russian layout types "v": the ASCII-capable layout answers.
    EXPECT_EQ(layout.keyCode("v", keyV), keyV);
    EXPECT_EQ(autoPaste.keyCodeFor("v", std::nullopt), keyV);
    EXPECT_EQ(characters(keyV), (QStringList{QString::fromUtf8("м"), "v"}));
    // Labels prefer the ASCII-capable layout.
    EXPECT_EQ(label(keyV), "v");

    const int before = layout.revision();
    lockGroup(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout.revision() > before; }));
    EXPECT_EQ(characters(keyV), QStringList{"v"});
    // Only the active and the ASCII-capable layouts are searched: now both are US.
    EXPECT_EQ(layout.keyCode(QString::fromUtf8("м")), std::nullopt);
}

TEST_F(KeyboardLayoutX11Test, AutoPasteFollowsTheSameKeymap)
{
    // One auto-paste object through every change: it must not keep a stale keymap.
    useLayouts({"-layout", "us"});
    EXPECT_EQ(autoPaste.keyCodeFor("v", std::nullopt), keyV);
    useLayouts({"-layout", "us", "-variant", "dvorak"});
    EXPECT_EQ(autoPaste.keyCodeFor("v", std::nullopt), keyPeriod);
    useLayouts({"-layout", "ru,us"});
    lockGroup(0);
    EXPECT_EQ(autoPaste.keyCodeFor(QString::fromUtf8("м"), std::nullopt), keyV);
    lockGroup(1);
    EXPECT_EQ(autoPaste.keyCodeFor(QString::fromUtf8("м"), std::nullopt), std::nullopt);
    EXPECT_EQ(autoPaste.keyCodeFor("v", std::nullopt), layout.keyCode("v"));
}

TEST_F(KeyboardLayoutX11Test, ReservedTestReadsWhatTheKeyTypesInBothLayouts)
{
    useLayouts({"-layout", "ru,us"});
    lockGroup(0);
    MemoryDefaultsSuite defaults;
    ShortcutStore store(&defaults, &layout);
    // Recorded on the Russian layout, the key of "c" types "с": still Ctrl+C.
    const ShortcutCombo copy{QString::fromUtf8("с"), 54, ShortcutModifier::command};
    EXPECT_TRUE(store.isReservedBySystem(copy));
    EXPECT_EQ(store.set(copy, ShortcutAction::sync), ShortcutChangeResult::reservedBySystem());
    // The hot key's default is the key of "v" from the ASCII-capable layout.
    EXPECT_EQ(store.combo(ShortcutAction::menuBarPanel).keyCode, int(keyV));
    EXPECT_EQ(store.set(ShortcutCombo{QString::fromUtf8("м"), int(keyV),
                                      ShortcutModifier::command | ShortcutModifier::option},
                        ShortcutAction::sync),
              ShortcutChangeResult::conflict(ShortcutAction::menuBarPanel));
}

} // namespace
