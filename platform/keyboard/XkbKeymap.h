#pragma once

#include "KeyboardPlatform.h"

#include <functional>
#include <memory>

#include <xcb/xcb.h>

namespace pinora {

// The keyboard map of an X connection as xkbcommon reads it, kept in step with the
// server: XKB state notifications follow layout switches, map and new-keyboard
// notifications replace the keymap. The hot key and the auto-paste keystroke both look
// keys up through it, so they always agree on what a key types.
//
// The helper does not read the connection itself: its owner passes every event to
// `handleEvent`, or calls `catchUp`, which does so for all events the server has sent.
class XkbKeymap {
public:
    // The connection stays the caller's and must outlive the helper.
    explicit XkbKeymap(xcb_connection_t* connection);
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap&) = delete;
    XkbKeymap& operator=(const XkbKeymap&) = delete;

    // Sets XKB up on the connection and reads the keymap on first use; false without XKB.
    bool isReady();

    // Handles an XKB event; false (nothing done) for any other event.
    bool handleEvent(const xcb_generic_event_t* event);

    // A round trip, then every event received so far: XKB's are handled, the others go
    // to `other` (the caller still owns them there). Afterwards the keymap is that of the
    // moment of the call.
    void catchUp(const std::function<void(xcb_generic_event_t*)>& other = {});

    // Counts changes of the active layout and keymap replacements.
    quint64 revision() const;

    QList<KeyTranslator> translators(bool asciiCapableFirst);
    std::optional<quint32> keyCodeForKeysym(quint32 keysym);
    // Every key that types `keysym` on any level of any layout.
    QList<quint32> keyCodesForKeysym(quint32 keysym);

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace pinora
