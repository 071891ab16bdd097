#include "SyncRoundCoalescer.h"

#include <utility>

namespace pinora {

struct SyncRoundCoalescer::IdleAwaiter {
    SyncRoundCoalescer* coalescer;

    bool await_ready() const noexcept { return !coalescer->m_isRunning; }
    void await_suspend(std::coroutine_handle<> handle) { coalescer->m_waiters.push_back(handle); }
    void await_resume() const noexcept {}
};

SyncRoundCoalescer::SyncRoundCoalescer(QObject* parent) : QObject(parent) {}

SyncRoundCoalescer::~SyncRoundCoalescer()
{
    resumeWaiters();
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
    setRunning(false);
    resumeWaiters();
}

void SyncRoundCoalescer::resumeWaiters()
{
    // Taken out first: a resumed waiter may start the next round and wait again.
    std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

QCoro::Task<void> SyncRoundCoalescer::waitUntilIdle()
{
    co_await IdleAwaiter{this};
}

} // namespace pinora
