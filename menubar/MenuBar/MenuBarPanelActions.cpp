/*
 * Every send moves the counter on, so posting an equal action twice still notifies; taking leaves
 * it unchanged.
 */
#include "MenuBarPanelActions.h"

namespace pinora {

void MenuBarPanelActions::send(const Action& action)
{
    m_pending = action;
    ++m_token;
    emit tokenChanged();
}

std::optional<MenuBarPanelActions::Action> MenuBarPanelActions::take()
{
    return std::exchange(m_pending, std::nullopt);
}

} // namespace pinora
