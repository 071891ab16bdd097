/*
 * Runs X11AutoPaste against an X server while TestClient, on a connection of its own, plays the
 * other program. The client takes the focus, receives the keys, and asks the server which keys are
 * down, so results are checked from outside the object under test. Because two connections are
 * involved, the client makes a round trip after its changes before the other side acts on them.
 * For the keyboard grab, the holder is a child process that is killed to end the grab.
 */
#include "X11AutoPaste.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include "XcbTestClient.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using namespace pinora;

namespace {

using pinora::testing::xcbOwned;

// A client of our own: a small window that records the keys it receives.
class TestClient : public pinora::testing::XcbTestClient {
public:
    // Waits until the window is mapped, as the server refuses the focus to one that is not
    // viewable. The structure events in the mask are what make the map event arrive; without them
    // the loop would go on waiting.
    xcb_window_t openWindow()
    {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t mask =
            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 10, 10, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_map_window(c, window);
        xcb_flush(c);
        while (auto event = xcbOwned(xcb_wait_for_event(c))) {
            // The top bit marks events sent by another client, so it is masked off before the type
            // is compared.
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY)
                break;
        }
        return window;
    }

    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        // Requests on different connections have no fixed order. The round trip puts the focus in
        // place before X11AutoPaste asks for it.
        sync();
    }

    xcb_window_t focused()
    {
        auto reply = xcbOwned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return reply ? reply->focus : XCB_NONE;
    }

    void setCardinal(xcb_window_t window, const char* name, quint32 value)
    {
        // The 0 creates the atom if it is new. X11AutoPaste looks up existing atoms only, so the
        // name has to be known to the server by then.
        auto atom = xcbOwned(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1,
                            &value);
        sync();
    }

    // Grabs the keyboard on the root window, as a password prompt would.
    bool grabKeyboard()
    {
        // Nothing here ungrabs: the server ends the grab when this client's connection closes.
        auto reply = xcbOwned(
            xcb_grab_keyboard_reply(c,
                                    xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr));
        return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }

    // The keys the server holds down now, for any client.
    QList<quint32> keysDown()
    {
        // The reply has one bit for each of the 256 key codes: key 37 is bit 5 of byte 4. Without
        // a reply the list is empty.
        auto reply = xcbOwned(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        QList<quint32> down;
        for (quint32 key = 0; reply && key < 256; ++key) {
            if (reply->keys[key / 8] & (1 << (key % 8)))
                down.append(key);
        }
        return down;
    }

    // Lets go of every key, so that one failed case does not spill into the next.
    void releaseAll()
    {
        for (const quint32 key : keysDown())
            xcb_test_fake_input(c, XCB_KEY_RELEASE, xcb_keycode_t(key), XCB_CURRENT_TIME, root, 0,
                                0, 0);
        sync();
    }

    struct Key {
        bool press;
        quint32 keyCode;
        // X reports the modifiers as they were just before the event, so the press of Ctrl itself
        // has false here and its release has true.
        bool control;
        friend bool operator==(const Key&, const Key&) = default;
    };
    QList<Key> keys()
    {
        // The round trip brings in the events that the server has already sent, so polling finds
        // them without blocking. Reading empties the queue, and the next call returns just what
        // came after.
        sync();
        QList<Key> received;
        while (auto event = xcbOwned(xcb_poll_for_event(c))) {
            const int type = event->response_type & ~0x80;
            if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
                continue;
            // Press and release events have the same layout, so one cast serves for both.
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event.get());
            received.append(
                Key{type == XCB_KEY_PRESS, key->detail, (key->state & XCB_MOD_MASK_CONTROL) != 0});
        }
        return received;
    }
};

// googletest finds this by argument lookup and uses it in failure messages, for example "press 55
// +ctrl".
void PrintTo(const TestClient::Key& key, std::ostream* os)
{
    *os << (key.press ? "press " : "release ") << key.keyCode << (key.control ? " +ctrl" : "");
}

// The evdev and xfree86 keymaps of Xvfb put V at 55 and Left Control at 37; 9 is Escape.
constexpr quint32 vKey = 55;
constexpr quint32 controlKey = 37;

TEST(X11AutoPaste, FindsTheKeyThatTypesACharacterInTheLayout)
{
    X11AutoPaste autoPaste;
    EXPECT_EQ(autoPaste.keyCodeFor("v", std::nullopt), vKey);
    EXPECT_EQ(autoPaste.keyCodeFor("V", std::nullopt), vKey);
    EXPECT_EQ(autoPaste.keyCodeFor("v", 9), vKey); // a preferred key that types something else
    EXPECT_EQ(autoPaste.keyCodeFor("ж", std::nullopt), std::nullopt);
    EXPECT_EQ(autoPaste.keyCodeFor("", std::nullopt), std::nullopt);
}

TEST(X11AutoPaste, ConsentIsOffByDefaultAndKeptThroughTheStore)
{
    EXPECT_FALSE(X11AutoPaste().hasConsent());
    EXPECT_FALSE(X11AutoPaste().isPermitted());

    std::optional<bool> stored;
    // Both functions hold a reference to stored, which is declared first and so outlives the
    // object that calls them.
    X11AutoPaste autoPaste(AutoPasteConsentStore{[&] { return stored.value_or(false); },
                                                 [&](bool granted) { stored = granted; }});
    EXPECT_FALSE(autoPaste.hasConsent());
    autoPaste.setConsent(true);
    EXPECT_EQ(stored, true);
    EXPECT_TRUE(autoPaste.canPostEvents());
    EXPECT_TRUE(autoPaste.isPermitted());
}

TEST(X11AutoPaste, CtrlVLandsInTheFocusedWindowOnlyWithConsent)
{
    TestClient client;
    const xcb_window_t window = client.openWindow();
    client.focus(window);
    client.setCardinal(window, "_NET_WM_PID", 4242);

    X11AutoPaste autoPaste;
    const ActiveWindow active = autoPaste.activeWindow();
    EXPECT_EQ(active.window, window);
    EXPECT_EQ(active.pid, 4242);

    const auto key = autoPaste.keyCodeFor("v", std::nullopt);
    ASSERT_TRUE(key.has_value());

    EXPECT_FALSE(autoPaste.postKeyDown(*key, Qt::ControlModifier));
    // Nothing went down, so there is no release owed and this is refused for lack of consent as
    // well.
    EXPECT_FALSE(autoPaste.postKeyUp(*key, Qt::ControlModifier));
    EXPECT_TRUE(client.keys().isEmpty());

    autoPaste.setConsent(true);
    ASSERT_TRUE(autoPaste.postKeyDown(*key, Qt::ControlModifier));
    ASSERT_TRUE(autoPaste.postKeyUp(*key, Qt::ControlModifier));
    EXPECT_EQ(client.keys(), (QList<TestClient::Key>{{true, controlKey, false},
                                                     {true, vKey, true},
                                                     {false, vKey, true},
                                                     {false, controlKey, true}}));
}

TEST(X11AutoPaste, EveryKeyPressedIsReleasedOnEveryPath)
{
    TestClient client;
    // Below the keymap's first key code: the server refuses to press it.
    constexpr quint32 invalidKey = 3;
    const struct {
        const char* name;
        // The owning pointer is passed by reference so that a case can destroy the object while
        // keys are down, which puts the release in the destructor to the test.
        std::function<void(std::unique_ptr<X11AutoPaste>&)> run;
    } cases[] = {
        {"the key press fails after Ctrl went down",
         [](auto& autoPaste) {
             EXPECT_FALSE(autoPaste->postKeyDown(invalidKey, Qt::ControlModifier));
         }},
        {"the key press fails after Ctrl and Shift went down",
         [](auto& autoPaste) {
             EXPECT_FALSE(
                 autoPaste->postKeyDown(invalidKey, Qt::ControlModifier | Qt::ShiftModifier));
         }},
        {"consent is withdrawn between press and release",
         [](auto& autoPaste) {
             // A failed assertion leaves just the lambda, so the check for keys still down runs in
             // any case.
             ASSERT_TRUE(autoPaste->postKeyDown(vKey, Qt::ControlModifier));
             autoPaste->setConsent(false);
             EXPECT_TRUE(autoPaste->postKeyUp(vKey, Qt::ControlModifier));
         }},
        {"auto-paste goes away between press and release",
         [](auto& autoPaste) {
             ASSERT_TRUE(autoPaste->postKeyDown(vKey, Qt::ControlModifier));
             autoPaste.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto autoPaste = std::make_unique<X11AutoPaste>();
        autoPaste->setConsent(true);
        // Checked before each case, so that a key left over from elsewhere is not blamed on the
        // case about to run.
        ASSERT_TRUE(client.keysDown().isEmpty());
        c.run(autoPaste);
        EXPECT_EQ(client.keysDown(), QList<quint32>{});
        client.releaseAll();
    }
}

TEST(X11AutoPaste, GivesTheFocusBackToTheKeptWindow)
{
    TestClient client;
    const xcb_window_t first = client.openWindow();
    const xcb_window_t second = client.openWindow();
    client.focus(first);

    X11AutoPaste autoPaste;
    // Taken while the first window has the focus; the second one then takes it away, so the
    // activation has something to undo.
    const ActiveWindow kept = autoPaste.activeWindow();
    client.focus(second);
    ASSERT_TRUE(autoPaste.activate(kept));
    // Can be asked at once when activate sets the focus directly, since it waits for the server's
    // answer before it returns.
    EXPECT_EQ(client.focused(), first);
    EXPECT_FALSE(autoPaste.activate(ActiveWindow{}));
}

// Runs in the child process. The exit code is 1 if the grab fails, and the word is printed once
// the grab is in force, so the parent can wait for it. The flush is needed because output to a
// pipe is buffered.
int holdKeyboardGrab(const QStringList&)
{
    TestClient client;
    if (!client.grabKeyboard())
        return 1;
    std::fputs("grabbed\n", stdout);
    std::fflush(stdout);
    // Hold the grab until the test ends this process.
    for (;;)
        QThread::sleep(1);
}
PINORA_CHILD_ROLE("hold-keyboard-grab", holdKeyboardGrab);

TEST(X11AutoPaste, AKeyboardGrabByAnotherClientIsSecureInput)
{
    X11AutoPaste autoPaste;
    EXPECT_FALSE(autoPaste.isSecureInputActive());

    std::unique_ptr<QProcess> holder(pinora::testing::startChild("hold-keyboard-grab"));
    QByteArray output;
    // The word may arrive in pieces, so output is gathered until it is complete. Ten seconds
    // without new output, or the end of the child, stops the loop and the assertion below reports
    // what came.
    while (!output.contains("grabbed") && holder->waitForReadyRead(10000))
        output += holder->readAll();
    ASSERT_TRUE(output.contains("grabbed")) << output.toStdString();

    EXPECT_TRUE(autoPaste.isSecureInputActive());
    // Asked a second time to show that the first attempt to grab did not take the keyboard from
    // its holder.
    EXPECT_TRUE(autoPaste.isSecureInputActive());

    holder->kill();
    // The child's connection closes with the process, and that ends its grab. The round trip by a
    // new client then gives the server a chance to notice before the keyboard is tested again.
    holder->waitForFinished();
    TestClient().sync();
    EXPECT_FALSE(autoPaste.isSecureInputActive());

    // The test grab leaves nothing behind: another client can take the keyboard.
    EXPECT_TRUE(TestClient().grabKeyboard());
}

} // namespace
