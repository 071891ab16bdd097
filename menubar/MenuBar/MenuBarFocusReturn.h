#pragma once

#include "AutoPastePlatform.h"

#include <functional>
#include <optional>

namespace pinora {

// Which window was in front when the tray panel opened, and whether it gets the focus
// back when the panel closes. The origin is a window, not a process: a program with
// several windows gets back the one the user was typing in. It is also carried across
// the status menu, which closes the panel but may hand over to it again. GUI thread only.
class MenuBarFocusReturn {
public:
    // How the controller asked the panel to close.
    enum class Close {
        // The panel is done: back to the origin.
        dismiss,
        // The status menu takes over; it keeps the origin.
        statusMenu,
        // Pinora or the user's new target keeps the focus.
        keepFocus,
    };
    enum class StatusMenuChoice { nothing, ownWindow, panel };
    // What made the panel close when the controller did not ask for it.
    enum class Trigger { itemClick, itemMenuClick, escapeKey, other };

    // `isOwn` tells Pinora's own windows from other programs'.
    explicit MenuBarFocusReturn(std::function<bool(const ActiveWindow&)> isOwn);

    const std::optional<ActiveWindow>& origin() const { return m_origin; }
    const std::optional<Close>& requestedClose() const { return m_requestedClose; }
    const std::optional<ActiveWindow>& originAwaitingMenu() const { return m_awaitingMenu; }
    bool isOwn(const ActiveWindow& window) const { return m_isOwn(window); }

    void setRequestedClose(Close close) { m_requestedClose = close; }

    // The panel opens with `frontmost` in front (none when nothing has the focus).
    void recordOpening(const std::optional<ActiveWindow>& frontmost);
    // The panel has closed: the window to give the focus to, or none.
    std::optional<ActiveWindow> resolveClose(Trigger trigger, bool pinoraIsActive);
    // The status menu has closed with `choice`: the window to give the focus to, or none.
    std::optional<ActiveWindow> finishStatusMenu(StatusMenuChoice choice, bool pinoraIsActive);

private:
    std::optional<ActiveWindow> returnable(const std::optional<ActiveWindow>& window,
                                           bool pinoraIsActive) const;

    std::function<bool(const ActiveWindow&)> m_isOwn;
    std::optional<ActiveWindow> m_origin;
    std::optional<Close> m_requestedClose;
    std::optional<ActiveWindow> m_awaitingMenu;
};

} // namespace pinora
