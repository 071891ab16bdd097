/*
 * Gathers what a child process prints while waiting for a marker, and ends a child still running
 * when its owner lets go. The result may run past the marker, as all readable bytes are taken.
 */
#include "support/ChildOutput.h"

#include <QElapsedTimer>

namespace pinora::testing {

QByteArray readUntil(QProcess& child, const QByteArray& marker, int timeoutMs)
{
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    while (!output.contains(marker) && clock.elapsed() < timeoutMs) {
        if (!child.waitForReadyRead(int(timeoutMs - clock.elapsed())) &&
            child.state() == QProcess::NotRunning)
            break;
        output += child.readAll();
    }
    // Picks up bytes left unread when the loop broke off.
    return output + child.readAll();
}

void ChildKiller::operator()(QProcess* child) const
{
    if (child->state() != QProcess::NotRunning) {
        child->kill();
        child->waitForFinished(5000);
    }
    delete child;
}

} // namespace pinora::testing
