#pragma once

#include "AuthProviding.h"
#include "AwaitTask.h"
#include "NextSignal.h"

#include <QCoroTask>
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

// Suspends the calling coroutine for `ms` on the event loop.
inline QCoro::Task<bool> sleep(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    http::NextSignal timeout(&timer, &QTimer::timeout);
    co_await timeout;
    co_return true;
}

} // namespace pinora::testing
