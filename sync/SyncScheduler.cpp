#include "SyncScheduler.h"

#include <algorithm>
#include <utility>

namespace pinora {

SyncScheduler::SyncScheduler(RetryPolicy policy, std::shared_ptr<SyncClock> clock, QObject* parent)
    : QObject(parent), m_policy(policy), m_clock(std::move(clock))
{
}

SyncScheduler::~SyncScheduler() = default;

std::function<void()> SyncScheduler::fireLater()
{
    return [self = QPointer<SyncScheduler>(this)] {
        if (self)
            self->fireNow();
    };
}

void SyncScheduler::schedule(double seconds)
{
    m_debounce.reset();
    m_debounce = m_clock->start(seconds, fireLater());
}

void SyncScheduler::scheduleRetry()
{
    m_retry.reset();
    m_retryAttempt = std::min(m_retryAttempt + 1, m_policy.maxAttempt);
    const double factor = m_clock->randomJitter(m_policy.jitterLow, m_policy.jitterHigh);
    m_retry = m_clock->start(m_policy.delay(m_retryAttempt, factor), fireLater());
}

void SyncScheduler::fireNow()
{
    const QUuid id = QUuid::createUuid();
    CancellationSource source;
    // In the map before the fire begins: a fire that ends at once removes its own entry.
    m_firedTasks.insert(id, source);
    runFire(this, id, source.token());
}

QCoro::Task<void> SyncScheduler::runFire(QPointer<SyncScheduler> self, QUuid id,
                                         CancellationToken token)
{
    if (self && self->m_onFire) {
        const OnFire onFire = self->m_onFire;
        auto round = onFire(token);
        co_await round;
    }
    if (self)
        self->m_firedTasks.remove(id);
}

void SyncScheduler::cancelAll()
{
    m_debounce.reset();
    // Out of the map first: a cancelled fire may end at once and remove its own entry.
    const QHash<QUuid, CancellationSource> fired = std::exchange(m_firedTasks, {});
    for (const CancellationSource& source : fired)
        source.cancel();
    m_retry.reset();
    m_retryAttempt = 0;
}

void SyncScheduler::resetRetry()
{
    m_retry.reset();
    m_retryAttempt = 0;
}

} // namespace pinora
