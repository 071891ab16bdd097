/*
 * Holds closures in an optional list until the first drain, then runs later ones at once. The
 * list's absence is the drained state, so a repeated drain does nothing. AppLaunch shares one
 * queue and drains it from event-loop timers or an explicit runPending().
 */
#include "LaunchQueue.h"

#include <QCoreApplication>
#include <QTimer>

namespace pinora {

void LaunchQueue::perform(Work work)
{
    if (m_pending) {
        m_pending->append(std::move(work));
        return;
    }
    work();
}

void LaunchQueue::runPending()
{
    QList<Work> taken = m_pending ? std::move(*m_pending) : QList<Work>{};
    m_pending.reset();
    for (Work& work : taken)
        work();
}

void LaunchQueue::runPendingUnlessHeld()
{
    if (!m_held)
        runPending();
}

LaunchQueue& AppLaunch::queue()
{
    static LaunchQueue shared;
    return shared;
}

void AppLaunch::registerObserver()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // A zero timer fires on the first turn of the event loop: the application is up.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { queue().runPendingUnlessHeld(); });
}

void AppLaunch::holdUntilDrained(std::chrono::milliseconds longest)
{
    if (queue().isDrained())
        return;
    queue().hold();
    // The hold is never lifted, but runPending() ignores it; if the queue was drained earlier,
    // this timer finds no list and runs nothing.
    QTimer::singleShot(longest, QCoreApplication::instance(), [] { queue().runPending(); });
}

void AppLaunch::perform(LaunchQueue::Work work)
{
    queue().perform(std::move(work));
}

void AppLaunch::runPending()
{
    queue().runPending();
}

} // namespace pinora
