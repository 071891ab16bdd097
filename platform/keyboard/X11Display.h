#pragma once

#include <xcb/xcb.h>

#include <optional>

namespace pinora {

// A connection of our own to $DISPLAY and the root window of its default screen.
struct X11Display {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
};

// None when no X server answers; the caller owns (and disconnects) the connection.
std::optional<X11Display> openX11Display();

} // namespace pinora
