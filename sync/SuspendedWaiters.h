#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace pinora {

// Coroutines parked until something ends (a round, a fetch). resumeAll() takes the whole
// list out before resuming any, so a resumed waiter that parks again waits for the next
// end, and resumes them in the order they came. GUI thread only.
class SuspendedWaiters {
public:
    SuspendedWaiters() = default;
    SuspendedWaiters(const SuspendedWaiters&) = delete;
    SuspendedWaiters& operator=(const SuspendedWaiters&) = delete;

    // `co_await waiters.until(busy)`: parks while `busy` is true, returns at once otherwise.
    struct Awaiter {
        SuspendedWaiters* waiters;
        bool busy;
        bool await_ready() const noexcept { return !busy; }
        void await_suspend(std::coroutine_handle<> handle) { waiters->m_handles.push_back(handle); }
        void await_resume() const noexcept {}
    };
    Awaiter until(bool busy) { return Awaiter{this, busy}; }

    void resumeAll()
    {
        std::vector<std::coroutine_handle<>> handles = std::exchange(m_handles, {});
        for (std::coroutine_handle<> handle : handles)
            handle.resume();
    }

    bool isEmpty() const { return m_handles.empty(); }

private:
    std::vector<std::coroutine_handle<>> m_handles;
};

} // namespace pinora
