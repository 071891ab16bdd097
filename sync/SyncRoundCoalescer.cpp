/*
 * Two flags carry the state: request() either claims the round or marks a rerun, takeRerun()
 * consumes that mark between passes, and finish() frees the waiters.
 */
#include "SyncRoundCoalescer.h"

#include <utility>

namespace pinora {

SyncRoundCoalescer::SyncRoundCoalescer(QObject* parent) : QObject(parent) {}

SyncRoundCoalescer::~SyncRoundCoalescer()
{
    m_waiters.resumeAll();
}

void SyncRoundCoalescer::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

bool SyncRoundCoalescer::request()
{
    if (m_isRunning) {
        m_rerunRequested = true;
        return false;
    }
    // A mark left over from an earlier round would give this one a needless extra pass.
    m_rerunRequested = false;
    setRunning(true);
    return true;
}

bool SyncRoundCoalescer::takeRerun()
{
    return std::exchange(m_rerunRequested, false);
}

void SyncRoundCoalescer::finish()
{
    // Cleared before the waiters resume, so one that calls request() then can claim a new round.
    setRunning(false);
    m_waiters.resumeAll();
}

QCoro::Task<void> SyncRoundCoalescer::waitUntilIdle()
{
    co_await m_waiters.until(m_isRunning);
}

} // namespace pinora
