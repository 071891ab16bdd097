#pragma once

#include "AppServices.h"

#include <functional>
#include <memory>

namespace pinora {

class AutoPaste;
class X11AutoPaste;
class X11Keyboard;
class X11Pasteboard;

// The desktop the menu bar works with on X11: the keyboard with its global hot key, the
// clipboard, the window in front with its synthetic paste, and auto-paste over them with
// the user's consent. Made before the scene graph, whose service graph builds the menu-bar
// controller over it, and kept until after the scene graph has gone.
class X11Desktop final {
public:
    X11Desktop();
    ~X11Desktop();

    AppServices::Desktop parts() const;
    AutoPaste& autoPaste() const { return *m_autoPaste; }
    X11AutoPaste& autoPastePlatform() const { return *m_platform; }
    X11Pasteboard& pasteboard() const { return *m_pasteboard; }

    // Where auto-paste sends the user to switch it on; nothing until the settings exist.
    std::function<void()> openSettings;

private:
    std::unique_ptr<X11Keyboard> m_keyboard;
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11AutoPaste> m_platform;
    std::unique_ptr<AutoPaste> m_autoPaste;
};

} // namespace pinora
