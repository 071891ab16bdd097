/*
 * Connects to the default X display and picks the root window of its default screen.
 */
#include "X11Display.h"

namespace pinora {

std::optional<X11Display> openX11Display()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even on failure, which still has to go to xcb_disconnect.
        xcb_disconnect(connection);
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    return X11Display{connection, screens.data->root};
}

} // namespace pinora
