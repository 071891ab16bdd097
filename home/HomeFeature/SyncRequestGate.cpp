/*
 * Wraps a piece of asynchronous work so that its end comes back to the gate. begin() stamps a
 * fresh identifier, raises the flag and starts run(), which awaits the work and hands the same
 * identifier to finish() for comparison.
 */
#include "SyncRequestGate.h"

#include <QPointer>

namespace pinora {

SyncRequestGate::SyncRequestGate(QObject* parent)
    : QObject(parent), m_currentID(QUuid::createUuid())
{
}

void SyncRequestGate::begin(Work work, std::function<void()> finish)
{
    if (m_isRunning)
        return;
    const QUuid id = QUuid::createUuid();
    m_currentID = id;
    setRunning(true);
    // Not awaited: the request runs on while the caller goes on.
    run(this, id, std::move(work), std::move(finish));
}

void SyncRequestGate::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

QCoro::Task<void> SyncRequestGate::run(QPointer<SyncRequestGate> self, QUuid id, Work work,
                                       std::function<void()> finish)
{
    // `work` lives in this coroutine's frame, so whatever its closure captured stays alive until
    // the awaited task ends.
    auto task = work();
    co_await task;
    if (self)
        self->finish(id, finish);
}

void SyncRequestGate::finish(const QUuid& id, const std::function<void()>& finish)
{
    if (id != m_currentID)
        return;
    // The flag drops before the callback, so the callback can begin another request.
    setRunning(false);
    if (finish)
        finish();
}

} // namespace pinora
