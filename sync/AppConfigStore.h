#pragma once

#include "AppConfigDTO.h"
#include "BackendError.h"
#include "MaintenanceReporting.h"
#include "SyncClock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

// After the Qt headers: moc reads the coroutine support only in this order.
#include "SuspendedWaiters.h"
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

// What the backend's app configuration says about this program: maintenance and its
// announced end, and whether this build is too old to be used. Fetched on request
// (overlapping requests join, and any number of requests during a fetch cause exactly one
// more), polled every 60 s while in maintenance, and told of maintenance at once by sync
// code that met a "maintenance_mode" answer.
//
// The end-of-maintenance hook is where the program resumes sync. It must ask for a round
// with the usual debounce rather than run one at once: the configuration can say that
// maintenance is over while the API still answers 503, and an immediate round would then
// report maintenance, refetch, end it again and loop without pause.
//
// GUI thread only. A failed fetch changes nothing and is never seen by the caller.
class AppConfigStore final : public QObject, public MaintenanceReporting {
    Q_OBJECT
    Q_PROPERTY(bool isInMaintenance READ isInMaintenance NOTIFY isInMaintenanceChanged)
    Q_PROPERTY(
        QDateTime maintenanceEndsAt READ maintenanceEndsAtValue NOTIFY maintenanceEndsAtChanged)
    Q_PROPERTY(bool isUpdateRequired READ isUpdateRequired NOTIFY isUpdateRequiredChanged)

public:
    using Load = std::function<QCoro::Task<BackendResult<AppConfigDTO>>()>;

    static constexpr double pollInterval = 60;

    // `buildVersion` is this build's "buildNumber" information value as it stands.
    AppConfigStore(Load load, QVariant buildVersion, std::shared_ptr<SyncClock> clock,
                   QObject* parent = nullptr);
    ~AppConfigStore() override;

    // A store over the backend's app-configuration client with the program's base URL and
    // session, and the live clock.
    static std::unique_ptr<AppConfigStore> live(QVariant buildVersion);

    bool isInMaintenance() const override { return m_isInMaintenance; }
    const std::optional<QDateTime>& maintenanceEndsAt() const { return m_maintenanceEndsAt; }
    bool isUpdateRequired() const { return m_isUpdateRequired; }
    bool isPolling() const { return m_isPolling; }

    void setOnMaintenanceEnded(std::function<void()> hook)
    {
        m_onMaintenanceEnded = std::move(hook);
    }

    // Fetches now, or joins the fetch in flight; returns when no more fetches are due.
    QCoro::Task<void> refresh();

    void reportMaintenance(const std::optional<QDateTime>& estimatedEndAt) override;

    // The build number of an information value: a string, trimmed, of a base-10 integer
    // with an optional sign and nothing else; nothing otherwise or on overflow.
    static std::optional<qint64> buildNumber(const QVariant& value);

    // Whether `minSupportBuild` asks for a newer build than `build`. A minimum of 0 or
    // less, no entry for our platform key, or an unknown build never does.
    static bool isUpdateRequiredFor(const AppConfigDTO& config, std::optional<qint64> build);

signals:
    void isInMaintenanceChanged();
    void maintenanceEndsAtChanged();
    void isUpdateRequiredChanged();

private:
    QDateTime maintenanceEndsAtValue() const { return m_maintenanceEndsAt.value_or(QDateTime()); }
    static QCoro::Task<void> refreshLoop(QPointer<AppConfigStore> self);
    void apply(const AppConfigDTO& config);
    void setInMaintenance(bool value);
    void setMaintenanceEndsAt(const std::optional<QDateTime>& value);
    void setUpdateRequired(bool value);
    void startPolling();
    void stopPolling();
    void armPoll();
    static QCoro::Task<void> pollOnce(QPointer<AppConfigStore> self, quint64 generation);

    Load m_load;
    std::optional<qint64> m_buildNumber;
    std::shared_ptr<SyncClock> m_clock;
    bool m_isInMaintenance = false;
    std::optional<QDateTime> m_maintenanceEndsAt;
    bool m_isUpdateRequired = false;
    std::function<void()> m_onMaintenanceEnded;
    std::unique_ptr<SyncTimer> m_pollTimer;
    bool m_isPolling = false;
    // Bumped whenever polling stops or restarts, so a poll that was mid-fetch ends there.
    quint64 m_pollGeneration = 0;
    bool m_isRefreshing = false;
    bool m_refetchRequested = false;
    SuspendedWaiters m_refreshWaiters;
};

} // namespace pinora
