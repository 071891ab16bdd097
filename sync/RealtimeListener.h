#pragma once

#include "APIError.h"
#include "CancellationToken.h"
#include "RealtimeListening.h"
#include "RetryPolicy.h"
#include "SyncClock.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

// Keeps the backend's server-sent event stream open while realtime sync is wanted, so that
// changes made on other devices arrive without waiting for a local change. Every successful
// connection and every line that begins with "event: change" is reported through onEvent;
// the engine turns that into an immediate round. After the server closes the stream it
// reconnects after 1 to 3 s; after a failure it backs off by the policy (a refused token,
// 401 or 403, waits 300 s times the random factor). Maintenance ends the loop after
// onMaintenance; a later start begins a new one.
//
// No error leaves the listener and it writes no log lines. Stopping cancels the loop at its
// next wait or check, and no callback runs after stop(). GUI thread only.
class RealtimeListener final : public QObject, public RealtimeListening {
    Q_OBJECT
public:
    RealtimeListener(std::shared_ptr<const SyncTransport> transport, RetryPolicy policy,
                     std::shared_ptr<SyncClock> clock, QObject* parent = nullptr);
    ~RealtimeListener() override;

    std::function<void()> onEvent;
    std::function<void(const APIError&)> onMaintenance;

    // Starts the listen loop unless one was started and not stopped since.
    void start();
    // The same with the two callbacks installed first.
    void start(std::function<void()> onEvent,
               std::function<void(const APIError&)> onMaintenance) override;
    // Cancels the loop; a later start() begins a new one.
    void stop() override;
    // A loop was started and not stopped (it may have ended on maintenance).
    bool isRunning() const override { return m_cancel.has_value(); }

private:
    static QCoro::Task<void> listen(QPointer<RealtimeListener> self, CancellationToken cancel);
    // Calls onEvent; false when the loop must end (stopped or destroyed by the callback).
    static bool report(const QPointer<RealtimeListener>& self, const CancellationToken& cancel);
    static double failureDelay(const BackendError& error, int attempt, const RetryPolicy& policy,
                               SyncClock& clock);

    std::shared_ptr<const SyncTransport> m_transport;
    RetryPolicy m_policy;
    std::shared_ptr<SyncClock> m_clock;
    std::optional<CancellationSource> m_cancel;
};

} // namespace pinora
