/*
 * Runs a loop that opens the event stream, reads it line by line and calls back for each
 * connection and change. start() creates a cancellation source and launches listen() with its
 * token; stop() takes the source away and cancels it. m_cancel alone marks the listener as
 * running, and it stays set when the loop ends by itself, so stop() has to come before another
 * start(). After every wait the loop tests both the listener and the token before going on.
 */
#include "RealtimeListener.h"

#include "ClockSleep.h"
#include "EventStream.h"

#include <algorithm>

namespace pinora {

namespace {

const QString changeEvent = QStringLiteral("event: change");
constexpr double tokenRefusedDelay = 300;

} // namespace

RealtimeListener::RealtimeListener(std::shared_ptr<const SyncTransport> transport,
                                   RetryPolicy policy, std::shared_ptr<SyncClock> clock,
                                   QObject* parent)
    : QObject(parent), m_transport(std::move(transport)), m_policy(policy),
      m_clock(std::move(clock))
{
}

RealtimeListener::~RealtimeListener()
{
    // A suspended loop holds only a weak pointer and a token. Without the cancellation it could
    // stay in its wait, with the stream open, after the listener is gone.
    stop();
}

void RealtimeListener::start()
{
    if (m_cancel)
        return;
    // Must be set before listen() is called: the loop runs at once up to its first suspension, and
    // a callback made there may already call stop().
    m_cancel.emplace();
    listen(this, m_cancel->token());
}

void RealtimeListener::start(std::function<void()> onEventCallback,
                             std::function<void(const APIError&)> onMaintenanceCallback)
{
    // Tested before the callbacks are replaced, so a running loop keeps the ones it was started
    // with.
    if (m_cancel)
        return;
    onEvent = std::move(onEventCallback);
    onMaintenance = std::move(onMaintenanceCallback);
    start();
}

void RealtimeListener::stop()
{
    // Cleared before cancelling: a loop resumed by the cancellation may end right here.
    if (const auto source = std::exchange(m_cancel, std::nullopt))
        source->cancel();
}

bool RealtimeListener::report(const QPointer<RealtimeListener>& self,
                              const CancellationToken& cancel)
{
    if (!self || cancel.isCancelled())
        return false;
    // Called through a copy, since the callback may replace onEvent or destroy the listener while
    // it runs.
    if (const auto callback = self->onEvent)
        callback();
    return self && !cancel.isCancelled();
}

double RealtimeListener::failureDelay(const BackendError& error, int attempt,
                                      const RetryPolicy& policy, SyncClock& clock)
{
    const double factor = clock.randomJitter(policy.jitterLow, policy.jitterHigh);
    const APIError* api = error.api();
    // The attempt number plays no part for a refused token: with a factor of 1.1 each such wait is
    // 330 s.
    if (api && (api->httpStatus == 401 || api->httpStatus == 403))
        return tokenRefusedDelay * factor;
    return policy.delay(attempt, factor);
}

QCoro::Task<void> RealtimeListener::listen(QPointer<RealtimeListener> self,
                                           CancellationToken cancel)
{
    if (!self)
        co_return;
    // The loop keeps its own references: it touches the listener only for the callbacks,
    // and only while it was neither stopped nor destroyed.
    const std::shared_ptr<const SyncTransport> transport = self->m_transport;
    const std::shared_ptr<SyncClock> clock = self->m_clock;
    const RetryPolicy policy = self->m_policy;
    int attempt = 0;

    for (;;) {
        if (cancel.isCancelled())
            co_return;
        // Still empty after the reading loop when the server closed the stream, which selects the
        // short pause below instead of the backoff.
        std::optional<BackendError> failure;
        auto opening = transport->events(cancel);
        auto opened = co_await opening;
        if (!self || cancel.isCancelled())
            co_return;
        if (!opened) {
            failure = opened.error();
        } else {
            // Opening succeeded, so a stream that breaks later starts the backoff again at attempt
            // 1.
            attempt = 0;
            if (!report(self, cancel))
                co_return;
            // Owned by this block, so the old stream is destroyed before any pause or new
            // connection.
            const std::unique_ptr<EventStream> stream = std::move(*opened);
            for (;;) {
                auto reading = stream->next();
                const auto line = co_await reading;
                if (!self || cancel.isCancelled())
                    co_return;
                if (!line) {
                    failure = line.error();
                    break;
                }
                // A read that succeeds without a line is the end of the stream, not a failure.
                if (!*line)
                    break;
                if ((*line)->startsWith(changeEvent) && !report(self, cancel))
                    co_return;
            }
        }

        if (!failure) {
            // The server closed the stream: a short pause, then a fresh connection.
            auto pausing = sleepOn(clock, clock->randomJitter(1, 3), cancel);
            const bool paused = co_await pausing;
            if (!paused || !self || cancel.isCancelled())
                co_return;
            attempt = 0;
            continue;
        }

        if (failure->isCancellation())
            co_return;
        if (const APIError* api = failure->api(); api && api->code == APIError::maintenanceCode) {
            // Nothing has suspended since self was last tested, so it can be used here.
            // isRunning() stays true after this return.
            if (const auto callback = self->onMaintenance)
                callback(*api);
            co_return;
        }
        // Capped so that the delay stops growing: with a maxAttempt of 5 the failures count 1, 2,
        // 3, 4, 5, 5.
        attempt = std::min(attempt + 1, policy.maxAttempt);
        auto waiting = sleepOn(clock, failureDelay(*failure, attempt, policy, *clock), cancel);
        co_await waiting;
        if (!self || cancel.isCancelled())
            co_return;
    }
}

} // namespace pinora
