#pragma once

#include "CancellationToken.h"
#include "ClipLocalStore.h"
#include "LocalDataOwnerGuard.h"
#include "MaintenanceReporting.h"
#include "ReachabilityReporting.h"
#include "RealtimeListening.h"
#include "SignOutCoordinator.h"
#include "SyncClock.h"
#include "SyncEngineState.h"
#include "SyncPass.h"
#include "SyncRoundCoalescer.h"
#include "SyncScheduler.h"
#include "SyncTransport.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class AppConfigStore;

class DefaultsSuite;
class ModelContext;

// The one object through which the program drives cloud sync: rounds of push and pull
// under the store's "sync" lease, debounced and retried requests, the realtime listener,
// network and maintenance awareness, and the sign-out reset of local data.
//
// A round asked for while one runs does not start another: the running round runs its
// pass once more under the same lease (however many requests came), and every caller
// returns when that has finished. Rounds are refused, in this order, while the engine is
// disabled or a reset runs, while the local data belongs to another account, while nobody
// is signed in, during maintenance, and while offline.
//
// Each round has its own cancellation: cancelling the scheduler's fires (auto-sync off, a
// sign-out) or dropping the engine ends its lease wait at once and its requests as
// cancelled. Nothing here blocks the GUI thread on a lease.
//
// GUI thread only. The store adapter, transport, reporters and preferences must outlive it.
class SyncEngine final : public SyncEngineState {
    Q_OBJECT
public:
    using CurrentUserID = LocalDataOwnerGuard::CurrentUserID;

    static constexpr std::chrono::milliseconds leaseTimeout{10'000};
    // The normal debounce of a round after changes, and after a maintenance period ended.
    static constexpr double changeDebounce = 1.0;
    static constexpr double reachabilityDebounce = 0.25;

    struct Parts {
        ModelContext& context;
        ImageStore images;
        std::shared_ptr<const SyncTransport> transport;
        ReachabilityReporting& network;
        MaintenanceReporting& maintenance;
        std::shared_ptr<SyncClock> clock;
        // The standard preferences: the pull cursor and the time of the last full pull.
        DefaultsSuite& progress;
        QString deviceID;
        // The shared "sync.autoEnabled" switch; tests keep their own.
        std::function<bool()> readAutoSync;
        std::function<void(bool)> writeAutoSync;
    };

    SyncEngine(Parts parts, bool enabled, QObject* parent = nullptr);
    // A running round is cancelled.
    ~SyncEngine() override;

    // The program's engine over the main context: the live backend client with `auth`, the
    // shared image store and network monitor, the program's app configuration as
    // `maintenance`, the live clock and the standard preferences.
    static std::unique_ptr<SyncEngine> makeDefault(ModelContext& context,
                                                   std::shared_ptr<AuthProviding> auth,
                                                   MaintenanceReporting& maintenance, bool enabled,
                                                   QObject* parent = nullptr);

    // --- SyncEngineState ---
    bool enabled() const override { return m_enabled; }
    bool isSyncing() const override { return m_rounds.isRunning(); }
    bool isResetting() const override { return m_signOut.isResetting(); }
    bool isAutoSyncEnabled() const override { return m_isAutoSyncEnabled; }
    std::optional<QString> lastErrorCode() const override { return m_lastErrorCode; }
    void setLastErrorCode(const std::optional<QString>& code) override;
    std::optional<QDateTime> lastSyncedAt() const override { return m_lastSyncedAt; }
    void requestSync(double debounceSeconds) override;
    QCoro::Task<void> syncNow(bool onlyIfAutoSync) override;

    // The same, as a scheduler fire: `cancel` ends the round it started.
    QCoro::Task<void> syncNow(bool onlyIfAutoSync, CancellationToken cancel);

    void setAutoSyncEnabled(bool enabled);
    std::function<void(bool)> onAutoSyncChange;

    // Replaces the listener of the event stream the engine starts and stops (tests give
    // their own); null turns realtime off.
    void setRealtime(std::unique_ptr<RealtimeListening> realtime);
    RealtimeListening* realtime() const { return m_realtime.get(); }
    // Replaces the work around each pass (the deferred texts' fetches by default).
    void setPassHooks(SyncPass::Hooks hooks) { m_pass.setHooks(std::move(hooks)); }

    void startNetworkMonitoring();
    void startRealtime();
    void stopRealtime();
    void setCurrentUserIDProvider(CurrentUserID provider);
    bool checkLocalDataOwner() { return m_ownership.check(); }

    // The end of maintenance: a round after the normal debounce, later still each time the
    // backend answered maintenance again right after an end, so a backend that keeps
    // answering 503 is never asked in a tight loop.
    void maintenanceEnded();
    // Resumes through maintenanceEnded() whenever `config` sees maintenance end; the hook
    // does nothing once the engine is gone.
    void followMaintenanceEnd(AppConfigStore& config);

    // Before a sign-out resets local data: one round when it could reach the backend
    // (enabled, signed in, online, not in maintenance). Returns the number of cards still
    // not on the server afterwards (none when they cannot be counted).
    QCoro::Task<std::optional<qint64>> pushBeforeSignOut();
    std::optional<qint64> unsyncedCardCount() const;

    // Finishes an interrupted sign-out in the background (see SignOutCoordinator).
    void handleLocalDataReset(const std::optional<QString>& currentUserID);
    QCoro::Task<bool> beginSignOut(QString userID);
    QCoro::Task<void> cancelSignOut(QString userID);
    QCoro::Task<void> resetLocalDataAfterSignOut();
    static void clearSyncProgress(DefaultsSuite& progress);
    QCoro::Task<BackendResult<void>> deleteAccount();

    SyncScheduler& scheduler() { return m_scheduler; }
    SyncRoundCoalescer& rounds() { return m_rounds; }
    SyncPass& pass() { return m_pass; }
    SignOutCoordinator& signOut() { return m_signOut; }
    LocalDataOwnerGuard& ownership() { return m_ownership; }
    ClipLocalStore& store() { return m_store; }
    // The current time; tests set their own. The pass follows it.
    void setNow(std::function<QDateTime()> now);
    // How long a round waits for the "sync" lease; tests shorten it.
    void setLeaseTimeout(std::chrono::milliseconds timeout) { m_leaseTimeout = timeout; }

private:
    struct PassEnd {
        SyncStepResult result;
        bool stop = false;
    };

    bool isSignedIn() const;
    QCoro::Task<void> runRound(CancellationToken cancel);
    QCoro::Task<PassEnd> runPass(CancellationToken cancel);
    void reportMaintenance(const APIError& error);
    void reachabilityChanged();
    void setLastSyncedAt(const std::optional<QDateTime>& date);
    void applyResetResult(SignOutCoordinator::ResetResult result);
    QCoro::Task<void> finishInterruptedReset(std::optional<QString> currentUserID);

    const bool m_enabled;
    ModelContext& m_context;
    ClipLocalStore m_store;
    std::shared_ptr<const SyncTransport> m_transport;
    ReachabilityReporting& m_network;
    MaintenanceReporting& m_maintenance;
    std::shared_ptr<SyncClock> m_clock;
    DefaultsSuite& m_progress;
    std::function<void(bool)> m_writeAutoSync;
    std::function<QDateTime()> m_now;

    std::unique_ptr<RealtimeListening> m_realtime;
    SyncScheduler m_scheduler;
    SyncRoundCoalescer m_rounds;
    SyncPass m_pass;
    SignOutCoordinator m_signOut;
    LocalDataOwnerGuard m_ownership;

    std::optional<QString> m_lastErrorCode;
    std::optional<QDateTime> m_lastSyncedAt;
    bool m_isAutoSyncEnabled = true;
    bool m_isNetworkMonitoringStarted = false;
    bool m_hasUserIDProvider = false;
    CurrentUserID m_currentUserID;
    // Each running round's own cancellation; the engine's destruction fires it.
    std::optional<CancellationSource> m_roundCancel;
    // Consecutive rounds that met maintenance; stretches the round after its end.
    int m_maintenanceStreak = 0;
    std::chrono::milliseconds m_leaseTimeout = leaseTimeout;
};

} // namespace pinora
