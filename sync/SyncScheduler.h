#pragma once

#include "CancellationToken.h"
#include "RetryPolicy.h"
#include "SyncClock.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>

namespace pinora {

// Turns requests for sync into rounds later: after a debounce, after a back-off that grows
// with consecutive failures, or at once. Every way ends in one call of `onFire`, which the
// engine points at its round; the coalescer keeps overlapping fires to one round.
//
// GUI thread only. Timers and fires hold the scheduler weakly; once it is gone they do
// nothing.
class SyncScheduler final : public QObject {
    Q_OBJECT

public:
    // What a fire runs. The token fires when cancelAll() stops the fire.
    using OnFire = std::function<QCoro::Task<void>(CancellationToken)>;

    SyncScheduler(RetryPolicy policy, std::shared_ptr<SyncClock> clock, QObject* parent = nullptr);
    ~SyncScheduler() override;

    void setOnFire(OnFire onFire) { m_onFire = std::move(onFire); }

    // Replaces the pending debounce with one of `seconds`: a burst of requests closer
    // together than that gives one fire, `seconds` after the last. A pending retry stays.
    void schedule(double seconds);

    // After a failed round: the next attempt (growing up to the policy's last) after its
    // delay times a random factor. Replaces a pending retry.
    void scheduleRetry();

    // Starts a fire now, beside any still running.
    void fireNow();

    // Drops the pending debounce and retry, stops every running fire, and forgets the
    // failure streak.
    void cancelAll();

    // Drops the pending retry and forgets the failure streak.
    void resetRetry();

    int retryAttempt() const { return m_retryAttempt; }
    // Forgets (or sets) the streak without touching a retry already pending.
    void setRetryAttempt(int attempt) { m_retryAttempt = attempt; }

    bool hasPendingDebounce() const { return bool(m_debounce); }
    bool hasPendingRetry() const { return bool(m_retry); }
    int runningFireCount() const { return int(m_firedTasks.size()); }

private:
    static QCoro::Task<void> runFire(QPointer<SyncScheduler> self, QUuid id,
                                     CancellationToken token);
    std::function<void()> fireLater();

    RetryPolicy m_policy;
    std::shared_ptr<SyncClock> m_clock;
    std::unique_ptr<SyncTimer> m_debounce;
    std::unique_ptr<SyncTimer> m_retry;
    QHash<QUuid, CancellationSource> m_firedTasks;
    int m_retryAttempt = 0;
    OnFire m_onFire;
};

} // namespace pinora
