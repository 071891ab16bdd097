/*
 * Posts synthetic keys, looks up key codes and moves the focus over an xcb connection that is
 * opened on first use. Methods that talk to the X server connect first and return false or nothing
 * when that fails; sharing the clipboard goes through Qt instead. The list of held keys ties a
 * press to its release: accepted presses are added to it, and a failed press, postKeyUp and the
 * destructor all empty it through releaseHeld.
 */
#include "X11AutoPaste.h"

#include "KeyTranslation.h"
#include "Log.h"
#include "X11Display.h"
#include "XkbKeymap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pinora {
namespace {

// xcb hands out replies and errors as malloc'ed blocks that the caller owns, so they need free()
// and not delete.
template <typename T> struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

// The modifier keys pressed around a key, left-hand keys as a keyboard would send them.
const std::pair<Qt::KeyboardModifier, xkb_keysym_t> modifierKeys[] = {
    {Qt::ControlModifier, XKB_KEY_Control_L},
    {Qt::ShiftModifier, XKB_KEY_Shift_L},
    {Qt::AltModifier, XKB_KEY_Alt_L},
    {Qt::MetaModifier, XKB_KEY_Super_L},
};

} // namespace

// The connection stays null until connect() first succeeds, and root and keymap are set along with
// it. Code that runs after a successful connect() can use all three.
struct X11AutoPaste::State {
    AutoPasteConsentStore consent;
    bool memoryConsent = false;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    // Keys we pressed and have not released yet, in the order they went down.
    QList<xcb_keycode_t> held;
    std::unique_ptr<XkbKeymap> keymap;

    // The order matters. Keys go up first, the round trip makes the server handle the releases
    // before the connection closes, and the keymap is dropped while the connection it was built on
    // is still open.
    ~State()
    {
        if (!connection)
            return;
        releaseHeld();
        sync();
        keymap.reset();
        xcb_disconnect(connection);
    }

    // Cheap to call again: once open, it just reports whether the connection still works. A failed
    // opening leaves the connection null, so the next call tries again.
    bool connect()
    {
        if (connection)
            return !xcb_connection_has_error(connection);
        const auto display = openX11Display();
        if (!display)
            return false;
        connection = display->connection;
        root = display->root;
        keymap = std::make_unique<XkbKeymap>(connection);
        return true;
    }

    xcb_atom_t atom(const char* name) const
    {
        // The 1 asks for existing atoms only, so a name that no client has used gives XCB_NONE and
        // creates nothing on the server.
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    // The 32-bit values of a property, or none.
    QList<quint32> property(xcb_window_t window, const char* name, xcb_atom_t type) const
    {
        const xcb_atom_t property = atom(name);
        if (property == XCB_NONE)
            return {};
        // The length is counted in 32-bit units, so at most 1024 values are read. A property that
        // does not exist comes back with format 0 and ends in the empty list below; one of another
        // type comes back without any value bytes and gives an empty list as well.
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
        if (!reply || reply->format != 32)
            return {};
        // The value length is in bytes: 8 bytes make two values.
        QList<quint32> values(xcb_get_property_value_length(reply.get()) / 4);
        std::memcpy(values.data(), xcb_get_property_value(reply.get()), values.size() * 4);
        return values;
    }

    // The focus itself is of no interest. Waiting for any reply means that the server has handled
    // everything sent earlier on this connection.
    void sync() const
    {
        XcbReply<xcb_get_input_focus_reply_t>(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    // The checked request waits for the server's verdict, so a refused key code is known before
    // the next key is sent. No error means that the key was accepted.
    bool fakeKey(xcb_keycode_t keyCode, bool down) const
    {
        const xcb_void_cookie_t cookie =
            xcb_test_fake_input_checked(connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keyCode,
                                        XCB_CURRENT_TIME, root, 0, 0, 0);
        XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
        return !error;
    }

    // Keys are looked up through the same keymap helper as the hot key and the shortcut
    // labels, brought up to the moment first: the user may have switched layouts.
    std::optional<quint32> keyForKeysym(xkb_keysym_t wanted)
    {
        if (!keymap)
            return std::nullopt;
        keymap->catchUp();
        return keymap->keyCodeForKeysym(wanted);
    }

    // A key enters the held list only after the server accepted it, so releaseHeld does not lift
    // keys that were refused.
    bool press(xcb_keycode_t keyCode)
    {
        if (!fakeKey(keyCode, true))
            return false;
        held.append(keyCode);
        return true;
    }

    // Releases what we pressed, last first, whatever has changed since (consent, the
    // layout): a key left down would act on every key the user types afterwards.
    bool releaseHeld()
    {
        bool ok = true;
        // The call stands left of the && so that one failed release does not skip the remaining
        // ones. With Ctrl and V held, V goes up before Ctrl.
        while (!held.isEmpty())
            ok = fakeKey(held.takeLast(), false) && ok;
        return ok;
    }

    // The modifiers, then the key; on any failure whatever went down comes up again.
    bool pressAll(quint32 keyCode, Qt::KeyboardModifiers modifiers)
    {
        // Going through the table fixes the order whatever way the flags were combined:
        // Ctrl+Shift+V goes down as Control, Shift, V.
        for (const auto& [modifier, keysym] : modifierKeys) {
            if (!modifiers.testFlag(modifier))
                continue;
            const auto key = keyForKeysym(keysym);
            // A modifier that has no key in the keymap counts as a failure too. Carrying on would
            // send the key without it, which types a character or triggers another shortcut.
            if (!key || !press(xcb_keycode_t(*key))) {
                releaseHeld();
                return false;
            }
        }
        if (!press(xcb_keycode_t(keyCode))) {
            releaseHeld();
            return false;
        }
        return true;
    }
};

X11AutoPaste::X11AutoPaste(AutoPasteConsentStore consent) : d(std::make_unique<State>())
{
    d->consent = std::move(consent);
}

X11AutoPaste::~X11AutoPaste() = default;

bool X11AutoPaste::hasConsent() const
{
    // The store is asked on every call and nothing is cached, so consent changed elsewhere takes
    // effect at the next key press.
    return d->consent.read ? d->consent.read() : d->memoryConsent;
}

void X11AutoPaste::setConsent(bool granted)
{
    if (d->consent.write)
        d->consent.write(granted);
    else
        d->memoryConsent = granted;
}

bool X11AutoPaste::canPostEvents()
{
    if (!d->connect())
        return false;
    // This data is cached and owned by xcb, so unlike a reply it must not be freed.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(d->connection, &xcb_test_id);
    return xtest && xtest->present;
}

bool X11AutoPaste::isSecureInputActive()
{
    if (!d->connect())
        return false;
    // Trying to grab the keyboard ourselves is the only way to learn whether another
    // client holds it; when we get it, it goes back at once.
    XcbReply<xcb_grab_keyboard_reply_t> reply(
        xcb_grab_keyboard_reply(d->connection,
                                xcb_grab_keyboard(d->connection, 0, d->root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    // Without a reply nothing is known about a holder, and the answer is the same as for a free
    // keyboard.
    if (!reply)
        return false;
    if (reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(d->connection, XCB_CURRENT_TIME);
        // Without the flush the ungrab could sit in xcb's output buffer, and the keyboard would
        // stay grabbed by this connection.
        xcb_flush(d->connection);
        return false;
    }
    // Frozen means that another client's grab has stopped keyboard processing. The remaining
    // statuses concern the grab window or the timestamp and do not point to another holder.
    return reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED ||
           reply->status == XCB_GRAB_STATUS_FROZEN;
}

std::optional<quint32> X11AutoPaste::keyCodeFor(const QString& character,
                                                std::optional<quint32> preferred)
{
    if (character.isEmpty() || !d->connect())
        return std::nullopt;
    // keyForKeysym does this by itself, but here the translators are taken straight from the
    // keymap. Skipping it could give a key from the layout that was active before a switch.
    d->keymap->catchUp();
    return KeyTranslation::keyCodeProducing(d->keymap->translators(false), character, preferred);
}

std::optional<quint32> X11AutoPaste::insertKeyCode()
{
    if (!d->connect())
        return std::nullopt;
    return d->keyForKeysym(XKB_KEY_Insert);
}

bool X11AutoPaste::shareClipboardAsPrimary()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection() || !clipboard->ownsClipboard())
        return false;
    const QMimeData* held = clipboard->mimeData(QClipboard::Clipboard);
    if (!held)
        return false;
    // The clipboard takes ownership of what it is given and still owns the held object, so the
    // selection needs an object of its own. It is a snapshot: later changes to the clipboard do
    // not reach it.
    auto copy = std::make_unique<QMimeData>();
    for (const QString& format : held->formats())
        copy->setData(format, held->data(format));
    clipboard->setMimeData(copy.release(), QClipboard::Selection);
    return true;
}

ActiveWindow X11AutoPaste::activeWindow()
{
    if (!d->connect())
        return {};
    ActiveWindow active;
    const QList<quint32> net = d->property(d->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (!net.isEmpty() && net.first() != XCB_NONE) {
        active.window = net.first();
    } else {
        // Without a window manager that says, the input focus is the active window.
        XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr));
        // None, pointer root and the root window are not windows to paste into, so the result
        // stays invalid for them.
        if (focus && focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
            focus->focus != d->root)
            active.window = focus->focus;
    }
    if (active.isValid()) {
        // A window without this property leaves the pid empty, which differs from a pid of 0.
        const QList<quint32> pid = d->property(active.window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (!pid.isEmpty())
            active.pid = pid.first();
    }
    return active;
}

// True means that the server accepted the request. When a window manager carries it out, the focus
// may move later or not at all, so a caller that depends on it has to wait for the change.
bool X11AutoPaste::activate(const ActiveWindow& window)
{
    if (!window.isValid() || !d->connect())
        return false;
    const xcb_atom_t netActive = d->atom("_NET_ACTIVE_WINDOW");
    // The atom can exist although no running window manager honours it. A message sent then would
    // go unanswered, so the list of supported atoms decides between the two ways.
    const QList<quint32> supported = d->property(d->root, "_NET_SUPPORTED", XCB_ATOM_ATOM);
    xcb_void_cookie_t cookie;
    if (netActive != XCB_NONE && supported.contains(netActive)) {
        // Asking the window manager, as a pager would (source indication 2).
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window.window;
        message.type = netActive;
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        // The event goes to the root window with both substructure masks because that is where a
        // window manager listens; the window to activate is named inside the message.
        cookie = xcb_send_event_checked(d->connection, 0, d->root,
                                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                        reinterpret_cast<const char*>(&message));
    } else {
        // The server reports an error here if the window is gone or not viewable, which turns into
        // false below.
        cookie = xcb_set_input_focus_checked(d->connection, XCB_INPUT_FOCUS_PARENT, window.window,
                                             XCB_CURRENT_TIME);
    }
    XcbReply<xcb_generic_error_t> error(xcb_request_check(d->connection, cookie));
    return !error;
}

bool X11AutoPaste::postKeyDown(quint32 keyCode, Qt::KeyboardModifiers modifiers)
{
    if (!isPermitted()) {
        qCInfo(log::autopaste) << "key event refused: no consent or no XTest";
        return false;
    }
    // isPermitted() has gone through canPostEvents(), which connects, so the connection and the
    // keymap are there for pressAll.
    const bool ok = d->pressAll(keyCode, modifiers);
    d->sync();
    return ok;
}

// The arguments are ignored. What goes up is what was recorded as it went down, so the right keys
// are released even if the caller passes others or the layout has changed.
bool X11AutoPaste::postKeyUp(quint32, Qt::KeyboardModifiers)
{
    // Releasing needs no permission: consent withdrawn while a key is down must not
    // leave it down.
    if (d->held.isEmpty()) {
        // With nothing held no event is sent, and the result just says whether posting would be
        // allowed.
        const bool permitted = isPermitted();
        if (!permitted)
            qCInfo(log::autopaste) << "key event refused: no consent or no XTest";
        return permitted;
    }
    const bool ok = d->releaseHeld();
    d->sync();
    return ok;
}

} // namespace pinora
