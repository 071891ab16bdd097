// A desktop's tray standing in for a panel's notification area during the end-to-end
// scenarios: a strip at the top right of the screen that owns the system tray selection and
// takes in the icons programs dock there (the freedesktop system tray protocol over
// XEmbed). It prints "tray ready" once programs can dock, and "docked <window>" for each
// icon it took in.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each icon takes 24 pixels and a gap of 4, so the strip holds four whole ones (112 of 120
// pixels).
constexpr int stripWidth = 120;
constexpr int stripHeight = 28;
constexpr int iconSize = 24;
constexpr uint32_t requestDock = 0;
constexpr uint32_t embeddedNotify = 0;

// Asks the server for the atom and waits for the answer. The 0 lets the server create a name
// nobody has used yet; without a reply the result is XCB_ATOM_NONE. The reply belongs to the
// caller, hence the free.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

} // namespace

int main()
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect hands back a connection object even when it fails, so the error has to be asked
    // for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The display's default screen is reachable only by stepping the iterator that many times.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    // Above the windows, out of the window manager's hands, as a desktop's panel is.
    const xcb_window_t strip = xcb_generate_id(c);
    // The values must stand in the order of their mask bits: background, override-redirect, event
    // mask. Substructure events are what later reports icons destroyed or moved out of the strip.
    const uint32_t values[] = {0x303030, 1,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, strip, screen->root,
                      int16_t(screen->width_in_pixels - stripWidth), 0, stripWidth, stripHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, strip);

    // The selection is per screen: screen 0 gives _NET_SYSTEM_TRAY_S0.
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    const xcb_atom_t opcode = atom(c, "_NET_SYSTEM_TRAY_OPCODE");
    const xcb_atom_t orientation = atom(c, "_NET_SYSTEM_TRAY_ORIENTATION");
    const xcb_atom_t visual = atom(c, "_NET_SYSTEM_TRAY_VISUAL");
    const xcb_atom_t manager = atom(c, "MANAGER");
    const xcb_atom_t xembed = atom(c, "_XEMBED");
    const uint32_t horizontal = 0;
    // Orientation and visual are set before the selection is taken, so a program that finds the
    // owner can read them at once.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, strip, orientation, XCB_ATOM_CARDINAL, 32, 1,
                        &horizontal);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, strip, visual, XCB_ATOM_VISUALID, 32, 1,
                        &screen->root_visual);
    xcb_set_selection_owner(c, strip, selection, XCB_CURRENT_TIME);

    // Programs already running learn of the tray from this message on the root.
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
    // Requests wait in a buffer until flushed; they must be sent before the line below tells the
    // reader that docking can start. Stdout is flushed too, as it may be a pipe.
    xcb_flush(c);
    std::printf("tray ready\n");
    std::fflush(stdout);

    // The icons taken in, right to left from the strip's right end.
    std::vector<xcb_window_t> icons;
    // Lays out all icons anew from their index: the first sits at x = 120 - 28 = 92, the second at
    // 64, the fourth at 8; a fifth would start at -20, partly cut off.
    const auto place = [&] {
        for (size_t i = 0; i < icons.size(); ++i) {
            const uint32_t frame[] = {uint32_t(stripWidth - int(i + 1) * (iconSize + 4)),
                                      (stripHeight - iconSize) / 2, iconSize, iconSize};
            xcb_configure_window(c, icons[i],
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 frame);
        }
        xcb_flush(c);
    };
    // Drops an icon and closes the gap it left. Windows that are not in the list are ignored, so
    // one reported twice does no harm.
    const auto forget = [&](xcb_window_t icon) {
        const auto at = std::find(icons.begin(), icons.end(), icon);
        if (at == icons.end())
            return;
        icons.erase(at);
        place();
    };
    // Runs until the connection breaks, when the wait returns null.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client, as dock requests are; masking it off
        // leaves the plain type.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // Word 1 of the message holds the request and word 2 the window to dock; other opcodes
            // are passed over.
            if (message->type == opcode && message->data.data32[1] == requestDock) {
                const xcb_window_t icon = message->data.data32[2];
                xcb_reparent_window(c, icon, strip, 0, 0);
                icons.push_back(icon);
                place();
                // Mapped only after it is in the strip and has its place, so it first shows where
                // it belongs.
                xcb_map_window(c, icon);
                // Tells the icon that it is embedded and, in word 3, in which window. The empty
                // braces leave the unused words zero.
                xcb_client_message_event_t notify{};
                notify.response_type = XCB_CLIENT_MESSAGE;
                notify.format = 32;
                notify.window = icon;
                notify.type = xembed;
                notify.data.data32[0] = XCB_CURRENT_TIME;
                notify.data.data32[1] = embeddedNotify;
                notify.data.data32[3] = strip;
                xcb_send_event(c, 0, icon, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&notify));
                xcb_flush(c);
                std::printf("docked %u\n", icon);
                std::fflush(stdout);
            }
        } else if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
            forget(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        } else if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY) {
            const auto* moved = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            // Docking itself also reports a reparent, with the strip as the new parent; only a
            // move to another parent means the icon has left.
            if (moved->parent != strip)
                forget(moved->window);
        }
        // Each event is allocated by xcb and owned here, including the kinds no branch handles.
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
