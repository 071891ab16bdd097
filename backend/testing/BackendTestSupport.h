#pragma once

#include "AuthProviding.h"
#include "NextSignal.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <optional>

namespace pinora::testing {

// A token source that hands out a cached token, or a fresh one when asked to force
// a refresh, and records every request for a token.
class FakeAuth : public AuthProviding {
public:
    QString cachedToken = QStringLiteral("token-1");
    QString refreshedToken = QStringLiteral("token-2");
    // When set, every request for a token fails with it.
    std::optional<BackendError> failure;
    // The forceRefresh argument of each call, in order.
    QList<bool> calls;

    QCoro::Task<BackendResult<QString>> idToken(bool forceRefresh) override
    {
        calls.append(forceRefresh);
        // QCoro moves from an lvalue handed to co_return; hand it copies.
        if (failure)
            co_return BackendError(*failure);
        co_return QString(forceRefresh ? refreshedToken : cachedToken);
    }
};

namespace detail {
template <typename T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::optional<T>& out, QEventLoop& loop)
{
    out.emplace(co_await std::move(task));
    loop.quit();
}
} // namespace detail

// Runs a task to its end on a nested event loop (the fake backend answers from the
// same loop). A task still running after `limitMs` gives nothing, so a hung request
// fails its test instead of hanging the run.
template <typename T> std::optional<T> run(QCoro::Task<T> task, int limitMs = 30'000)
{
    std::optional<T> out;
    QEventLoop loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    auto runner = detail::collect(std::move(task), out, loop);
    if (!out)
        loop.exec();
    return out;
}

// Suspends the calling coroutine for `ms` on the event loop.
inline QCoro::Task<bool> sleep(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await http::NextSignal(&timer, &QTimer::timeout);
    co_return true;
}

} // namespace pinora::testing
