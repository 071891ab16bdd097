/*
 * Waits for a condition by turning the calling thread's event loop in short rounds; a plain delay
 * is a wait whose condition never holds.
 */
#include "support/EventWaits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace pinora::testing {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // Checked only after `done` said no.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void runEventsFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

} // namespace pinora::testing
