/*
 * Answers a close request with a hold while the left button is down, a drag is over the panel or a
 * drop is at most half a second old, and reports at the end whether a drop came.
 */
#include "MenuBarDropHold.h"

namespace pinora {

MenuBarDropHold::MenuBarDropHold(std::function<Clock::time_point()> now) : m_now(std::move(now)) {}

bool MenuBarDropHold::dropSince(Clock::time_point start) const
{
    return m_lastDrop && *m_lastDrop >= start - recentDrop;
}

MenuBarDropHold::Decision MenuBarDropHold::shouldHold(bool leftButtonDown)
{
    if (m_holdStart)
        return Decision::holding;
    const Clock::time_point now = m_now();
    if (leftButtonDown || m_dragOver || dropSince(now)) {
        m_holdStart = now;
        return Decision::startHold;
    }
    return Decision::close;
}

bool MenuBarDropHold::endHold()
{
    if (!m_holdStart)
        return false;
    const Clock::time_point start = *m_holdStart;
    m_holdStart.reset();
    // For a hold begun at 10.4 s a drop at 10.0 s still counts, since the window reaches back to
    // 9.9 s.
    return dropSince(start);
}

void MenuBarDropHold::reset()
{
    m_dragOver = false;
    m_holdStart.reset();
    m_lastDrop.reset();
}

} // namespace pinora
