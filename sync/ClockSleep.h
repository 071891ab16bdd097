#pragma once

#include "CancellationToken.h"
#include "SyncClock.h"

#include <QCoroTask>

#include <coroutine>
#include <memory>

namespace pinora {

// `co_await ClockSleep(clock, seconds, cancel)`: resumes when the clock's wait fires (true)
// or when `cancel` fires first (false), whichever comes first, and only once. The clock's
// wait is dropped on resumption. A token that has already fired does not suspend at all.
// GUI thread only.
class ClockSleep {
public:
    ClockSleep(SyncClock& clock, double seconds, CancellationToken cancel)
        : m_clock(&clock), m_seconds(seconds), m_state(std::make_shared<State>(std::move(cancel)))
    {
    }

    bool await_ready() const { return m_state->cancel.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The callbacks hold the state, not the awaiter: the coroutine machinery may copy it.
        m_state->handle = handle;
        m_state->timer = m_clock->start(m_seconds, [state = m_state] { state->finish(true); });
        m_state->registration =
            m_state->cancel.onCancel([state = m_state] { state->finish(false); });
    }
    bool await_resume() const
    {
        m_state->timer.reset();
        m_state->registration = {};
        return m_state->elapsed;
    }

private:
    struct State {
        explicit State(CancellationToken token) : cancel(std::move(token)) {}
        void finish(bool hasElapsed)
        {
            if (!handle)
                return;
            elapsed = hasElapsed;
            std::exchange(handle, {}).resume();
        }

        CancellationToken cancel;
        std::coroutine_handle<> handle;
        std::unique_ptr<SyncTimer> timer;
        CancellationToken::Registration registration;
        bool elapsed = false;
    };

    SyncClock* m_clock;
    double m_seconds;
    std::shared_ptr<State> m_state;
};

// The same as a task that keeps the clock alive while it waits.
inline QCoro::Task<bool> sleepOn(std::shared_ptr<SyncClock> clock, double seconds,
                                 CancellationToken cancel)
{
    ClockSleep sleep(*clock, seconds, std::move(cancel));
    const bool elapsed = co_await sleep;
    co_return elapsed;
}

} // namespace pinora
