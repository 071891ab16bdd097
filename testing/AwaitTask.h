#pragma once

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pinora::testing {

namespace detail {
template <typename T> struct Awaited {
    std::optional<T> out;
    QEventLoop* loop = nullptr;
};

// Holds the state by shared pointer: a task given up on may still finish later, and
// must then find something to write into.
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<Awaited<T>> state)
{
    auto value = co_await std::move(task);
    state->out.emplace(std::move(value));
    if (state->loop)
        state->loop->quit();
}
} // namespace detail

// Runs a task to its end on a nested event loop and gives its result; unlike
// QCoro::waitFor it needs no default-constructible result type. A task still running
// after `limitMs` gives nothing, so a hung task fails its test instead of hanging the run.
template <typename T> std::optional<T> run(QCoro::Task<T> task, int limitMs = 30'000)
{
    auto state = std::make_shared<detail::Awaited<T>>();
    QEventLoop loop;
    state->loop = &loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    auto runner = detail::collect(std::move(task), state);
    if (!state->out)
        loop.exec();
    state->loop = nullptr;
    return std::move(state->out);
}

// Like run, for tests that cannot go on without the result: a task that never
// finishes stops the test program.
template <typename T> T await(QCoro::Task<T> task, int limitMs = 60'000)
{
    std::optional<T> result = run(std::move(task), limitMs);
    if (!result)
        qFatal("a task did not finish within %d ms", limitMs);
    return std::move(*result);
}

// The same for a task that gives nothing.
inline void await(QCoro::Task<void> task, int limitMs = 60'000)
{
    auto finished = [](QCoro::Task<void> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    (void)await(finished(std::move(task)), limitMs);
}

} // namespace pinora::testing
