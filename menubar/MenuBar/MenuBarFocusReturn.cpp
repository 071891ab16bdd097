/*
 * Works out which window, if one, gets the focus after the panel closes. recordOpening() stores
 * the origin, resolveClose() uses it up or parks it for the status menu, and finishStatusMenu()
 * returns the parked one or leaves it for the next recordOpening().
 */
#include "MenuBarFocusReturn.h"

namespace pinora {

MenuBarFocusReturn::MenuBarFocusReturn(std::function<bool(const ActiveWindow&)> isOwn)
    : m_isOwn(std::move(isOwn))
{
}

void MenuBarFocusReturn::recordOpening(const std::optional<ActiveWindow>& frontmost)
{
    // A parked origin wins over the frontmost window, which after the status menu may no longer be
    // the one the user was typing in.
    if (m_awaitingMenu)
        m_origin = m_awaitingMenu;
    else if (frontmost && frontmost->isValid())
        m_origin = frontmost;
    else
        m_origin.reset();
    m_requestedClose.reset();
    m_awaitingMenu.reset();
}

std::optional<ActiveWindow>
MenuBarFocusReturn::returnable(const std::optional<ActiveWindow>& window, bool pinoraIsActive) const
{
    // When another program took the focus by itself, it keeps it.
    if (!pinoraIsActive || !window || m_isOwn(*window))
        return std::nullopt;
    return window;
}

std::optional<ActiveWindow> MenuBarFocusReturn::resolveClose(Trigger trigger, bool pinoraIsActive)
{
    // A close the controller asked for wins over the trigger. Trigger::other without a request
    // leaves this empty, and no window is returned.
    std::optional<Close> close = m_requestedClose;
    if (!close) {
        switch (trigger) {
        case Trigger::itemClick:
        case Trigger::escapeKey:
            close = Close::dismiss;
            break;
        case Trigger::itemMenuClick:
            close = Close::statusMenu;
            break;
        case Trigger::other:
            break;
        }
    }
    std::optional<ActiveWindow> result;
    if (close == Close::dismiss)
        result = returnable(m_origin, pinoraIsActive);
    else if (close == Close::statusMenu)
        m_awaitingMenu = m_origin;
    // Both are used up here, so that a later close cannot act on an old origin or request.
    m_origin.reset();
    m_requestedClose.reset();
    return result;
}

std::optional<ActiveWindow> MenuBarFocusReturn::finishStatusMenu(StatusMenuChoice choice,
                                                                 bool pinoraIsActive)
{
    // The panel takes the waiting origin as its own when it opens.
    if (choice == StatusMenuChoice::panel)
        return std::nullopt;
    const std::optional<ActiveWindow> waiting = m_awaitingMenu;
    m_awaitingMenu.reset();
    if (choice == StatusMenuChoice::ownWindow)
        return std::nullopt;
    return returnable(waiting, pinoraIsActive);
}

} // namespace pinora
