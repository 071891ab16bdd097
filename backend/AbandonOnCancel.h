#pragma once

#include "CancellationToken.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>

#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace pinora {

// Hands one value to a waiting caller exactly once, whichever of the work's result and
// the caller's cancellation comes first; later values are dropped.
template <typename V> class ResumeOnce {
public:
    using Continuation = std::function<void(V)>;

    // True when the work must be started; false when a value was already there, in
    // which case `continuation` has been called with it.
    bool install(Continuation continuation)
    {
        std::unique_lock guard(m_lock);
        if (auto* resolved = std::get_if<Resolved>(&m_state)) {
            V value = std::move(resolved->value);
            m_state = Done{};
            guard.unlock();
            continuation(std::move(value));
            return false;
        }
        m_state = Waiting{std::move(continuation)};
        return true;
    }

    void resume(V value)
    {
        std::unique_lock guard(m_lock);
        if (auto* waiting = std::get_if<Waiting>(&m_state)) {
            Continuation continuation = std::move(waiting->continuation);
            m_state = Done{};
            guard.unlock();
            continuation(std::move(value));
        } else if (std::holds_alternative<Idle>(m_state)) {
            m_state = Resolved{std::move(value)};
        }
    }

private:
    struct Idle {};
    struct Waiting {
        Continuation continuation;
    };
    struct Resolved {
        V value;
    };
    struct Done {};

    std::mutex m_lock;
    std::variant<Idle, Waiting, Resolved, Done> m_state;
};

// Passes the caller's cancellation on to the work, also when it comes before the
// work has started.
class CancellableTask {
public:
    void set(CancellationSource work)
    {
        std::unique_lock guard(m_lock);
        if (m_isCancelled) {
            guard.unlock();
            work.cancel();
            return;
        }
        m_work = std::move(work);
    }

    void cancel()
    {
        std::optional<CancellationSource> work;
        {
            std::lock_guard guard(m_lock);
            m_isCancelled = true;
            work.swap(m_work);
        }
        if (work)
            work->cancel();
    }

private:
    std::mutex m_lock;
    std::optional<CancellationSource> m_work;
    bool m_isCancelled = false;
};

// Runs work on the GUI thread so that its caller can stop waiting: when `caller` fires,
// run() answers nothing at once, the work is asked to cancel and its late value is
// dropped. For work that is slow to notice cancellation (a credential that waits on
// another subsystem) under a time limit.
namespace AbandonOnCancel {

template <typename T> using Work = std::function<QCoro::Task<std::optional<T>>(CancellationToken)>;

namespace detail {

template <typename T>
QCoro::Task<void> perform(Work<T> work, CancellationToken token,
                          std::shared_ptr<ResumeOnce<std::optional<T>>> once)
{
    auto call = work(token);
    std::optional<T> value = co_await std::move(call);
    once->resume(std::move(value));
}

template <typename T> struct Awaiter {
    Work<T> work;
    std::shared_ptr<ResumeOnce<std::optional<T>>> once;
    std::shared_ptr<CancellableTask> task;
    std::optional<T> result;

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> caller)
    {
        const bool start = once->install([this, caller](std::optional<T> value) {
            result = std::move(value);
            // The cancellation may arrive on any thread; the caller resumes on the GUI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [caller] { caller.resume(); }, Qt::QueuedConnection);
        });
        if (!start)
            return;
        CancellationSource source;
        task->set(source);
        detail::perform<T>(work, source.token(), once);
    }

    std::optional<T> await_resume() { return std::move(result); }
};

} // namespace detail

template <typename T> QCoro::Task<std::optional<T>> run(Work<T> work, CancellationToken caller)
{
    auto once = std::make_shared<ResumeOnce<std::optional<T>>>();
    auto task = std::make_shared<CancellableTask>();
    const auto registration = caller.onCancel([once, task] {
        once->resume(std::nullopt);
        task->cancel();
    });
    detail::Awaiter<T> awaiter{std::move(work), once, task, std::nullopt};
    std::optional<T> value = co_await awaiter;
    co_return value;
}

} // namespace AbandonOnCancel
} // namespace pinora
