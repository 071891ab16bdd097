#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace pinora::testing {

// An xcb reply or event, freed the way xcb handed it out.
template <typename T> std::unique_ptr<T, decltype(&std::free)> xcbOwned(T* p)
{
    return {p, &std::free};
}

// A connection of the test's own to its X server, standing in for another program: tests
// build on it the client they need (one that types, grabs keys or shows a window).
class XcbTestClient {
public:
    XcbTestClient()
    {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        root = screens.data->root;
    }
    ~XcbTestClient() { xcb_disconnect(c); }
    XcbTestClient(const XcbTestClient&) = delete;
    XcbTestClient& operator=(const XcbTestClient&) = delete;

    // One round trip: the server has handled everything sent before.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

protected:
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
};

} // namespace pinora::testing
