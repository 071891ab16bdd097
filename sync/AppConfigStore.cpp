/*
 * Keeps the backend's maintenance state and the update requirement current by loading the app
 * config. Every load goes through `refresh`, which lets one loop run at a time, and `apply` turns
 * each answer into state and signals. Entering maintenance, by an answer or by
 * `reportMaintenance`, starts polling, and the answer that ends it stops polling and calls the
 * maintenance-ended handler. Coroutines hold the store through a QPointer and check it after each
 * wait, as it may be destroyed meanwhile.
 */
#include "AppConfigStore.h"

#include "APIClient.h"
#include "AppConfigClient.h"
#include "BackendConfiguration.h"
#include "Log.h"

namespace pinora {

namespace {

// Takes the client by value, so the coroutine's own copy lives as long as the fetch.
QCoro::Task<BackendResult<AppConfigDTO>> fetchWith(AppConfigClient client)
{
    auto fetch = client.fetch();
    auto result = co_await fetch;
    co_return result;
}

} // namespace

AppConfigStore::AppConfigStore(Load load, QVariant buildVersion, std::shared_ptr<SyncClock> clock,
                               QObject* parent)
    : QObject(parent), m_load(std::move(load)), m_buildNumber(buildNumber(buildVersion)),
      m_clock(std::move(clock))
{
}

AppConfigStore::~AppConfigStore()
{
    // Callers still suspended in `refresh` would otherwise never go on.
    m_refreshWaiters.resumeAll();
}

std::unique_ptr<AppConfigStore> AppConfigStore::live(QVariant buildVersion)
{
    const AppConfigClient client(BackendConfiguration::baseURL(), APIClient::defaultSession());
    return std::make_unique<AppConfigStore>([client] { return fetchWith(client); },
                                            std::move(buildVersion), SyncClock::live());
}

// Only a string counts: " 42 " gives 42 and "+7" gives 7, while "0x10", "1.2", a lone "-" or a
// number too large for 64 bits gives nothing.
std::optional<qint64> AppConfigStore::buildNumber(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // toLongLong also takes surrounding spaces and other bases' prefixes; only a sign and
    // decimal digits count here.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == u'+' || c == u'-') && text.size() > 1;
        if (!sign && (c < u'0' || c > u'9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

// With a minimum of 120, build 119 must update and 120 need not. A missing or non-positive
// minimum, or an unknown build, never demands an update.
bool AppConfigStore::isUpdateRequiredFor(const AppConfigDTO& config, std::optional<qint64> build)
{
    const auto entry = config.minSupportBuild.constFind(AppConfigDTO::platformKey);
    if (entry == config.minSupportBuild.constEnd() || *entry <= 0 || !build)
        return false;
    return *build < *entry;
}

QCoro::Task<void> AppConfigStore::refresh()
{
    // A call during a load asks for one more pass, because the running load may have begun before
    // what prompted the call. Three such calls during one load share a single further load.
    if (m_isRefreshing) {
        m_refetchRequested = true;
        co_await m_refreshWaiters.until(true);
        co_return;
    }
    m_isRefreshing = true;
    auto loop = refreshLoop(this);
    co_await loop;
}

QCoro::Task<void> AppConfigStore::refreshLoop(QPointer<AppConfigStore> self)
{
    do {
        // Cleared before the load starts, so a request arriving during it is seen by the loop
        // condition.
        self->m_refetchRequested = false;
        // A copy in the coroutine's frame, so the callable outlives a store destroyed during the
        // load.
        const Load load = self->m_load;
        auto fetch = load();
        auto result = co_await fetch;
        if (!self)
            co_return;
        if (result)
            self->apply(*result);
        else
            qCInfo(log::appconfig, "app-config unavailable; keeping current state");
    } while (self->m_refetchRequested);
    // Cleared before the waiters go on, so one that calls `refresh` again starts a new loop.
    self->m_isRefreshing = false;
    self->m_refreshWaiters.resumeAll();
}

void AppConfigStore::apply(const AppConfigDTO& config)
{
    // Polling and the handler follow changes only; a second answer with maintenance still on
    // leaves the running poll alone. All state is set before the handler is called.
    const bool wasInMaintenance = m_isInMaintenance;
    setInMaintenance(config.maintenance.enabled);
    setMaintenanceEndsAt(config.maintenance.enabled ? config.maintenance.estimatedEndAt
                                                    : std::nullopt);
    setUpdateRequired(isUpdateRequiredFor(config, m_buildNumber));
    if (wasInMaintenance && !m_isInMaintenance) {
        qCInfo(log::appconfig, "maintenance ended: resuming sync");
        stopPolling();
        if (m_onMaintenanceEnded)
            m_onMaintenanceEnded();
    } else if (!wasInMaintenance && m_isInMaintenance) {
        qCInfo(log::appconfig, "backend in maintenance: sync paused");
        startPolling();
    }
}

void AppConfigStore::reportMaintenance(const std::optional<QDateTime>& estimatedEndAt)
{
    // A report without an end time keeps the estimate already known.
    if (estimatedEndAt)
        setMaintenanceEndsAt(estimatedEndAt);
    if (m_isInMaintenance)
        return;
    setInMaintenance(true);
    qCInfo(log::appconfig, "backend in maintenance: sync paused");
    startPolling();
    // Started without being awaited. The store is passed as a parameter, not captured, because
    // captures would die with the temporary lambda while the coroutine is still suspended.
    [](QPointer<AppConfigStore> self) -> QCoro::Task<void> {
        if (self) {
            auto refresh = self->refresh();
            co_await refresh;
        }
    }(this);
}

void AppConfigStore::setInMaintenance(bool value)
{
    if (m_isInMaintenance == value)
        return;
    m_isInMaintenance = value;
    emit isInMaintenanceChanged();
}

void AppConfigStore::setMaintenanceEndsAt(const std::optional<QDateTime>& value)
{
    if (m_maintenanceEndsAt == value)
        return;
    m_maintenanceEndsAt = value;
    emit maintenanceEndsAtChanged();
}

void AppConfigStore::setUpdateRequired(bool value)
{
    if (m_isUpdateRequired == value)
        return;
    m_isUpdateRequired = value;
    emit isUpdateRequiredChanged();
}

void AppConfigStore::startPolling()
{
    stopPolling();
    m_isPolling = true;
    armPoll();
}

void AppConfigStore::stopPolling()
{
    // Makes a `pollOnce` already under way see that it is outdated, which dropping the timer alone
    // could not do.
    ++m_pollGeneration;
    m_pollTimer.reset();
    m_isPolling = false;
}

void AppConfigStore::armPoll()
{
    const quint64 generation = m_pollGeneration;
    m_pollTimer = m_clock->start(pollInterval, [self = QPointer<AppConfigStore>(this), generation] {
        pollOnce(self, generation);
    });
}

QCoro::Task<void> AppConfigStore::pollOnce(QPointer<AppConfigStore> self, quint64 generation)
{
    if (!self || self->m_pollGeneration != generation)
        co_return;
    if (!self->m_isInMaintenance) {
        self->stopPolling();
        co_return;
    }
    auto refresh = self->refresh();
    co_await refresh;
    // If the refresh ended maintenance, `stopPolling` has changed the generation and no new timer
    // is set. A failed load changes nothing, so polling goes on.
    if (!self || self->m_pollGeneration != generation)
        co_return;
    self->armPoll();
}

} // namespace pinora
