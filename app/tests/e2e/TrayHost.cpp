// A system tray standing in for a desktop's panel during the end-to-end scenarios: it takes
// the tray selection of the first screen, as the freedesktop system tray asks, and docks the
// icons it is asked to into a strip at the top right of the screen. It prints "tray ready"
// once programs can find it, "docked <window> <x> <y> <width> <height>" with the place on the
// screen of each icon it docked, and "undocked <window>" for each that went (a program may
// make its icon's window anew).
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int iconSize = 24;
constexpr int slots = 4;
constexpr int margin = 4;
constexpr uint32_t requestDock = 0;

xcb_atom_t intern(xcb_connection_t* c, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    // The strip: kept out of the window manager's hands, as a desktop's own panel is.
    const int width = slots * iconSize;
    const int16_t x = int16_t(screen->width_in_pixels - width - margin);
    const int16_t y = margin;
    const xcb_window_t strip = xcb_generate_id(c);
    const uint32_t values[] = {screen->black_pixel, 1,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, strip, screen->root, x, y, uint16_t(width),
                      iconSize, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, strip);

    const xcb_atom_t selection = intern(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_atom_t opcode = intern(c, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t manager = intern(c, "MANAGER");
    const xcb_atom_t orientation = intern(c, "_NET_SYSTEM_TRAY_ORIENTATION");
    const uint32_t horizontal = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, strip, orientation, XCB_ATOM_CARDINAL, 32, 1,
                        &horizontal);
    xcb_set_selection_owner(c, strip, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner == strip;
    std::free(owner);
    if (!owned) {
        std::fprintf(stderr, "another tray owns the screen\n");
        return 1;
    }

    // Programs already running hear that a tray came.
    xcb_client_message_event_t announce{};
    announce.response_type = XCB_CLIENT_MESSAGE;
    announce.format = 32;
    announce.window = screen->root;
    announce.type = manager;
    announce.data.data32[0] = XCB_CURRENT_TIME;
    announce.data.data32[1] = selection;
    announce.data.data32[2] = strip;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announce));
    xcb_flush(c);
    std::printf("tray ready\n");
    std::fflush(stdout);

    // The icon in each place of the strip. A program may ask again for an icon already docked.
    std::vector<xcb_window_t> docked(slots, XCB_NONE);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            const xcb_window_t icon = message->data.data32[2];
            const auto free = std::find(docked.begin(), docked.end(), xcb_window_t(XCB_NONE));
            if (message->type == opcode && message->data.data32[1] == requestDock &&
                free != docked.end() &&
                std::find(docked.begin(), docked.end(), icon) == docked.end()) {
                const int16_t at = int16_t((free - docked.begin()) * iconSize);
                *free = icon;
                xcb_reparent_window(c, icon, strip, at, 0);
                const uint32_t size[] = {iconSize, iconSize};
                xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     size);
                xcb_map_window(c, icon);
                xcb_flush(c);
                std::printf("docked %u %d %d %d %d\n", icon, x + at, int(y), iconSize, iconSize);
                std::fflush(stdout);
            }
        } else if (type == XCB_DESTROY_NOTIFY) {
            const xcb_window_t gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
            const auto place = std::find(docked.begin(), docked.end(), gone);
            if (place != docked.end()) {
                *place = XCB_NONE;
                std::printf("undocked %u\n", gone);
                std::fflush(stdout);
            }
        }
        std::free(event);
        if (xcb_connection_has_error(c))
            break;
    }
    xcb_disconnect(c);
    return 0;
}
