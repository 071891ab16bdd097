#include "DesktopWindowHints.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pinora::DesktopWindowHints {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    free(reply);
    return found;
}

// An EWMH request about `window` to the window manager.
void request(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
             const char* type, std::array<uint32_t, 4> data)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, type);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

constexpr uint32_t sourceApplication = 1;

// Adds up to two states to a mapped window.
void addStates(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
               xcb_atom_t first, xcb_atom_t second)
{
    constexpr uint32_t netWmStateAdd = 1;
    request(connection, root, window, "_NET_WM_STATE",
            {netWmStateAdd, first, second, sourceApplication});
}

} // namespace

void apply(QWindow* window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !window || !window->isVisible())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!connection || !screen)
        return;
    const auto id = xcb_window_t(window->winId());
    addStates(connection, screen->root, id, atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
              atom(connection, "_NET_WM_STATE_SKIP_PAGER"));
    // Below the other windows, and part of the desktop on every workspace rather than of the
    // one it was first shown on: some window managers go by the sticky state, others (openbox)
    // by the desktop number that means all of them.
    addStates(connection, screen->root, id, atom(connection, "_NET_WM_STATE_BELOW"),
              atom(connection, "_NET_WM_STATE_STICKY"));
    constexpr uint32_t allDesktops = 0xFFFFFFFF;
    request(connection, screen->root, id, "_NET_WM_DESKTOP", {allDesktops, sourceApplication, 0, 0});
    xcb_flush(connection);
}

} // namespace pinora::DesktopWindowHints
