/*
 * Decides when a sync round may run and carries it through. Timers, stream events, reachability
 * changes and direct callers meet in syncNow, which tests the conditions and then starts runRound
 * or joins the round already running. runRound takes the "sync" lease and repeats runPass while
 * new requests arrive; the last pass decides about a retry. Sign-out and account switches go
 * through m_signOut and m_ownership, and reset outcomes return through applyResetResult. As the
 * engine may be destroyed while a coroutine is suspended, a QPointer taken at its start tells
 * whether members may still be touched.
 */
#include "SyncEngine.h"

#include "AppConfigStore.h"
#include "BackendConfiguration.h"
#include "ClipCard.h"
#include "DefaultsSuites.h"
#include "DeferredTextFill.h"
#include "LeaseWait.h"
#include "Log.h"
#include "ModelContext.h"
#include "NetworkMonitor.h"
#include "RealtimeListener.h"
#include "RetryPolicy.h"
#include "SyncErrorCode.h"
#include "SyncPreferences.h"
#include "SyncProgress.h"

#include <algorithm>
#include <cerrno>

namespace pinora {

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Wires the parts together. The callbacks hold QPointers instead of a bare `this`, since the parts
// that store them may call back once the engine is gone.
SyncEngine::SyncEngine(Parts parts, bool enabled, QObject* parent)
    : SyncEngineState(parent), m_enabled(enabled), m_context(parts.context),
      m_store(parts.context, parts.images), m_transport(parts.transport), m_network(parts.network),
      m_maintenance(parts.maintenance), m_clock(parts.clock), m_progress(parts.progress),
      m_writeAutoSync(std::move(parts.writeAutoSync)),
      m_now([] { return QDateTime::currentDateTimeUtc(); }),
      m_scheduler(RetryPolicy::roundRetry, parts.clock),
      m_pass(
          m_store, parts.transport, parts.progress,
          [self = QPointer<SyncEngine>(this)](const APIError& error) {
              if (self)
                  self->reportMaintenance(error);
          },
          parts.deviceID),
      m_signOut(m_store, parts.progress,
                [self = QPointer<SyncEngine>(this)] {
                    if (!self)
                        return;
                    self->stopRealtime();
                    self->m_scheduler.cancelAll();
                }),
      m_ownership(m_signOut)
{
    // Without a reader for the preference, automatic sync counts as on.
    m_isAutoSyncEnabled = parts.readAutoSync ? parts.readAutoSync() : true;
    m_realtime = std::make_unique<RealtimeListener>(parts.transport, RetryPolicy::realtimeReconnect,
                                                    parts.clock);
    m_pass.setHooks(DeferredTextFill::passHooks(m_store, parts.transport));
    const QPointer<SyncEngine> self = this;
    // The lambda is not a coroutine itself; it only passes on the task of syncNow, so its captures
    // are not needed once it has returned. If the engine is gone it returns a task that does
    // nothing. Passing true makes syncNow test the automatic sync setting again when the timer
    // fires.
    m_scheduler.setOnFire([self](CancellationToken cancel) -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->syncNow(true, cancel);
    });
    const QPointer<SyncRoundCoalescer> rounds = &m_rounds;
    // This is what lets a reset wait for the round in progress: that round holds the "sync" lease
    // the reset needs next.
    m_signOut.setAwaitSyncCompletion([rounds]() -> QCoro::Task<void> {
        if (!rounds)
            return []() -> QCoro::Task<void> { co_return; }();
        return rounds->waitUntilIdle();
    });
    // Goes through the engine and not straight to the coordinator, so that the outcome also
    // reaches applyResetResult and the visible error code.
    m_ownership.setResetLocalData([self]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->resetLocalDataAfterSignOut();
    });
    connect(&m_rounds, &SyncRoundCoalescer::isRunningChanged, this,
            &SyncEngineState::isSyncingChanged);
    connect(&m_signOut, &SignOutCoordinator::isResettingChanged, this,
            &SyncEngineState::isResettingChanged);
}

// Stops what could start new work, then cancels the current round. A suspended round that resumes
// later sees the cancelled token or the null QPointer and leaves without using the engine.
SyncEngine::~SyncEngine()
{
    m_scheduler.cancelAll();
    if (m_roundCancel)
        m_roundCancel->cancel();
    if (m_realtime)
        m_realtime->stop();
}

std::unique_ptr<SyncEngine> SyncEngine::makeDefault(ModelContext& context,
                                                    std::shared_ptr<AuthProviding> auth,
                                                    MaintenanceReporting& maintenance, bool enabled,
                                                    QObject* parent)
{
    const auto transport = std::make_shared<APIClientTransport>(liveAPIClient(std::move(auth)));
    Parts parts{context,
                ImageStore::shared(),
                transport,
                NetworkMonitor::shared(),
                maintenance,
                SyncClock::live(),
                DefaultsSuites::standard(),
                BackendConfiguration::deviceID(),
                [] { return SyncPreferences::isAutoSyncEnabled(); },
                [](bool on) { SyncPreferences::setAutoSyncEnabled(on); }};
    return std::make_unique<SyncEngine>(std::move(parts), enabled, parent);
}

// The pass gets the same time source, so the dates it takes and lastSyncedAt agree when the time
// is replaced.
void SyncEngine::setNow(std::function<QDateTime()> now)
{
    m_now = now;
    m_pass.setNow(std::move(now));
}

void SyncEngine::setLastErrorCode(const std::optional<QString>& code)
{
    if (m_lastErrorCode == code)
        return;
    m_lastErrorCode = code;
    emit lastErrorCodeChanged();
}

void SyncEngine::setLastSyncedAt(const std::optional<QDateTime>& date)
{
    if (m_lastSyncedAt == date)
        return;
    m_lastSyncedAt = date;
    emit lastSyncedAtChanged();
}

// The new value is in place and written out before anything is stopped or onAutoSyncChange runs,
// so the listener finds the final state. Turning the setting on starts no sync here.
void SyncEngine::setAutoSyncEnabled(bool enabled)
{
    if (m_isAutoSyncEnabled == enabled)
        return;
    m_isAutoSyncEnabled = enabled;
    emit isAutoSyncEnabledChanged();
    if (m_writeAutoSync)
        m_writeAutoSync(enabled);
    if (!enabled) {
        stopRealtime();
        m_scheduler.cancelAll();
    }
    if (onAutoSyncChange)
        onAutoSyncChange(enabled);
}

// The old listener is stopped before it is replaced. Null is accepted: startRealtime and
// stopRealtime test for it.
void SyncEngine::setRealtime(std::unique_ptr<RealtimeListening> realtime)
{
    if (m_realtime)
        m_realtime->stop();
    m_realtime = std::move(realtime);
}

// With no provider ever set, the engine counts as signed in; once one has been set, an empty
// function or an empty answer means signed out.
bool SyncEngine::isSignedIn() const
{
    return !m_hasUserIDProvider || (m_currentUserID && m_currentUserID().has_value());
}

// Tests only the conditions that make a timer pointless. Sign-in, maintenance and network may
// change during the debounce, so they are left to syncNow when the timer fires.
void SyncEngine::requestSync(double debounceSeconds)
{
    if (!m_enabled || !m_isAutoSyncEnabled || isResetting())
        return;
    m_scheduler.schedule(debounceSeconds);
}

QCoro::Task<void> SyncEngine::syncNow(bool onlyIfAutoSync)
{
    return syncNow(onlyIfAutoSync, CancellationToken());
}

// Returns when the work is done, skipped or cancelled, not with a result: the outcome shows in
// lastErrorCode and lastSyncedAt. The conditions are read after any wait for an account switch,
// because that wait can change them.
QCoro::Task<void> SyncEngine::syncNow(bool onlyIfAutoSync, CancellationToken cancel)
{
    QPointer<SyncEngine> self = this;
    if (onlyIfAutoSync && !m_isAutoSyncEnabled)
        co_return;
    bool ownerOK = m_ownership.check();
    // While an account switch is under way, a failed owner check is only temporary, so it is
    // repeated after the switch; a mismatch that remains skips the sync.
    if (!ownerOK && m_ownership.isSwitchingAccount()) {
        auto switching = m_ownership.waitForAccountSwitch();
        co_await switching;
        if (!self || cancel.isCancelled())
            co_return;
        ownerOK = m_ownership.check();
    }
    const bool resetting = isResetting();
    const bool signedIn = isSignedIn();
    const bool inMaintenance = m_maintenance.isInMaintenance();
    const bool online = m_network.isOnline();
    const auto skip = [](const QString& reason) {
        qCInfo(log::sync, "sync skipped: %s", qUtf8Printable(reason));
    };
    // A disabled or resetting engine and an owner mismatch are logged only; being signed out,
    // maintenance and being offline also set lastErrorCode, replacing the earlier one.
    if (!m_enabled || resetting) {
        skip(QStringLiteral("enabled=%1 resetting=%2").arg(yesNo(m_enabled), yesNo(resetting)));
        co_return;
    }
    if (!ownerOK) {
        skip(QStringLiteral("local data owner mismatch"));
        co_return;
    }
    if (!signedIn) {
        skip(QStringLiteral("not signed in"));
        setLastErrorCode(SyncErrorCodes::authRequired);
        co_return;
    }
    if (inMaintenance) {
        skip(QStringLiteral("backend in maintenance"));
        setLastErrorCode(APIError::maintenanceCode);
        co_return;
    }
    if (!online) {
        skip(QStringLiteral("offline"));
        setLastErrorCode(SyncErrorCodes::offline);
        co_return;
    }
    // A false answer means another call owns the round. This one waits until that round is idle,
    // so its caller also returns only after the pass made on its behalf had its chance to run.
    if (!m_rounds.request()) {
        // A round runs: it runs its pass once more for this request.
        auto idle = m_rounds.waitUntilIdle();
        co_await idle;
        co_return;
    }
    auto round = runRound(cancel);
    co_await round;
    // runRound has no exit that skips this line while the engine lives, also when cancelled or
    // without a lease; otherwise the waiters would stay parked and later requests would join a
    // round that has ended.
    if (self)
        m_rounds.finish();
}

// Runs one round under the "sync" lease. The lease is a local of this coroutine, so it covers all
// passes of the round, and a reset that needs it has to wait.
QCoro::Task<void> SyncEngine::runRound(CancellationToken caller)
{
    QPointer<SyncEngine> self = this;
    m_roundCancel.emplace();
    // The copy serves the callback and the token independently of the member. Both the caller's
    // token and the engine's destructor can thus end the round.
    const CancellationSource source = *m_roundCancel;
    const CancellationToken cancel = source.token();
    const auto forward = caller.onCancel([source] { source.cancel(); });

    auto waiting = waitForStoreLease(m_context.configuration(), StoreLease::syncPurpose,
                                     m_leaseTimeout, cancel);
    Result<StoreLease> lease = co_await waiting;
    if (!self || cancel.isCancelled())
        co_return;
    // Failing to get the lease is treated like a failed round: the code is shown and a retry is
    // planned, unless automatic sync is off or a reset has begun.
    if (!lease) {
        setLastErrorCode(logSyncStepFailure(lease.error(), QStringLiteral("sync lease")));
        if (m_isAutoSyncEnabled && !isResetting())
            m_scheduler.scheduleRetry();
        co_return;
    }
    if (isResetting())
        co_return;

    // Requests that came in while the lease was awaited are met by the first pass, which has not
    // started yet; without this line they would cost a needless second one.
    m_rounds.setRerunRequested(false);
    PassEnd end;
    for (;;) {
        auto passing = runPass(cancel);
        end = co_await passing;
        if (!self || cancel.isCancelled())
            co_return;
        // takeRerun() stands first so that the request is taken even when the pass says stop; a
        // request left standing would otherwise outlive the round.
        if (!m_rounds.takeRerun() || end.stop)
            break;
    }
    // Only the last pass counts: if the first fails and the rerun succeeds, the back-off is reset
    // and no retry is planned.
    if (end.result.retry && m_isAutoSyncEnabled && !isResetting())
        m_scheduler.scheduleRetry();
    else
        m_scheduler.resetRetry();
}

QCoro::Task<SyncEngine::PassEnd> SyncEngine::runPass(CancellationToken cancel)
{
    QPointer<SyncEngine> self = this;
    auto running = m_pass.run(cancel);
    const SyncStepResult result = co_await running;
    if (!self)
        co_return PassEnd{result, true};
    // Taken after every pass, also a failed one, since cards may have been kept before the
    // failure.
    if (const SyncPuller::KeptCards kept = m_pass.puller().takeKeptCards(); !kept.cards.isEmpty())
        emit cardsKept(kept.cards.size(), kept.folderName);
    // A pass without a code clears the error of an earlier one.
    setLastErrorCode(result.code);
    const bool maintenance = isPassStopCode(result.code);
    // Counts passes in a row that ended with a stop code; any other outcome, even a different
    // error, sets it back to 0. maintenanceEnded uses it to lengthen its delay.
    m_maintenanceStreak = maintenance ? m_maintenanceStreak + 1 : 0;
    if (maintenance || isResetting())
        co_return PassEnd{result, true};
    if (!result.code)
        setLastSyncedAt(m_now());
    co_return PassEnd{result, false};
}

// The stream's own error callback leads here too, so stop() has to cope with being called from
// inside that callback.
void SyncEngine::reportMaintenance(const APIError& error)
{
    m_maintenance.reportMaintenance(error.estimatedEndAt);
    stopRealtime();
}

void SyncEngine::followMaintenanceEnd(AppConfigStore& config)
{
    config.setOnMaintenanceEnded([engine = QPointer<SyncEngine>(this)] {
        if (engine)
            engine->maintenanceEnded();
    });
}

// After a single stopped pass the usual debounce is enough. If maintenance keeps coming back, the
// back-off applies: a streak of 3 gives attempt 2, a base of 4 s and with jitter 3.2 to 4.8 s, but
// never less than changeDebounce.
void SyncEngine::maintenanceEnded()
{
    if (!m_enabled || !m_isAutoSyncEnabled || isResetting())
        return;
    double delay = changeDebounce;
    if (m_maintenanceStreak > 1) {
        const RetryPolicy& policy = RetryPolicy::roundRetry;
        const int attempt = std::min(m_maintenanceStreak - 1, policy.maxAttempt);
        const double factor = m_clock->randomJitter(policy.jitterLow, policy.jitterHigh);
        delay = std::max(delay, policy.delay(attempt, factor));
    }
    m_scheduler.schedule(delay);
}

// The flag makes repeated calls harmless; without it each call would add another handler and one
// change would be handled several times.
void SyncEngine::startNetworkMonitoring()
{
    if (!m_enabled || m_isNetworkMonitoringStarted)
        return;
    m_isNetworkMonitoringStarted = true;
    m_network.start();
    m_network.addHandler([self = QPointer<SyncEngine>(this)] {
        if (self)
            self->reachabilityChanged();
    });
}

// The handler is not told the direction of the change, so this also runs when the network drops;
// syncNow then finds it offline and skips. The retry count starts over even when no sync is
// scheduled.
void SyncEngine::reachabilityChanged()
{
    m_scheduler.setRetryAttempt(0);
    if (m_enabled && m_isAutoSyncEnabled && !isResetting())
        m_scheduler.schedule(reachabilityDebounce);
}

// Can be called whenever circumstances change: it does nothing if a condition fails or the
// listener already runs. An event only fires the scheduler, and the round then fetches what is
// new.
void SyncEngine::startRealtime()
{
    if (!m_enabled || !m_isAutoSyncEnabled || !m_ownership.check() || isResetting() ||
        m_maintenance.isInMaintenance() || !m_realtime || m_realtime->isRunning() || !isSignedIn())
        return;
    const QPointer<SyncScheduler> scheduler = &m_scheduler;
    m_realtime->start(
        [scheduler] {
            if (scheduler)
                scheduler->fireNow();
        },
        [self = QPointer<SyncEngine>(this)](const APIError& error) {
            if (self)
                self->reportMaintenance(error);
        });
}

void SyncEngine::stopRealtime()
{
    if (m_realtime)
        m_realtime->stop();
}

void SyncEngine::setCurrentUserIDProvider(CurrentUserID provider)
{
    if (!m_enabled)
        return;
    // Set apart from the function itself, so that isSignedIn can tell "no provider" from "an empty
    // provider".
    m_hasUserIDProvider = true;
    m_currentUserID = provider;
    m_ownership.setCurrentUserID(std::move(provider));
    m_ownership.check();
}

// Nothing means the count failed, which a caller must not read as 0 unsynced cards.
std::optional<qint64> SyncEngine::unsyncedCardCount() const
{
    FetchDescriptor<ClipCard> dirty;
    dirty.predicate = CardKey::needsSync == true;
    const auto count = m_context.fetchCount(dirty);
    if (!count)
        return std::nullopt;
    return qint64(*count);
}

// Passes false to syncNow so that the push also runs with automatic sync off. The count is taken
// afterwards whether the round succeeded, failed or was skipped, and so tells what the server
// still lacks.
QCoro::Task<std::optional<qint64>> SyncEngine::pushBeforeSignOut()
{
    QPointer<SyncEngine> self = this;
    if (m_enabled && !isResetting() && isSignedIn() && !m_maintenance.isInMaintenance() &&
        m_network.isOnline()) {
        auto round = syncNow(false);
        co_await round;
        if (!self)
            co_return std::nullopt;
    }
    co_return unsyncedCardCount();
}

void SyncEngine::applyResetResult(SignOutCoordinator::ResetResult result)
{
    switch (result) {
    case SignOutCoordinator::ResetResult::notNeeded:
        return;
    // Date and error belonged to the account that left. The reset also removed the stored owner,
    // so ownership is checked afresh.
    case SignOutCoordinator::ResetResult::cleared:
        setLastSyncedAt(std::nullopt);
        setLastErrorCode(std::nullopt);
        m_ownership.check();
        return;
    case SignOutCoordinator::ResetResult::failed:
        setLastErrorCode(SyncErrorCodes::localStore);
        return;
    }
}

void SyncEngine::handleLocalDataReset(const std::optional<QString>& currentUserID)
{
    // The task is dropped on purpose: a QCoro coroutine starts at once and runs to its end without
    // being awaited.
    finishInterruptedReset(currentUserID);
}

QCoro::Task<void> SyncEngine::finishInterruptedReset(std::optional<QString> currentUserID)
{
    QPointer<SyncEngine> self = this;
    auto finishing = m_signOut.finishInterruptedSignOut(std::move(currentUserID));
    const SignOutCoordinator::ResetResult result = co_await finishing;
    if (self)
        applyResetResult(result);
}

QCoro::Task<bool> SyncEngine::beginSignOut(QString userID)
{
    return m_signOut.begin(std::move(userID));
}

QCoro::Task<void> SyncEngine::cancelSignOut(QString userID)
{
    return m_signOut.cancel(std::move(userID));
}

QCoro::Task<void> SyncEngine::resetLocalDataAfterSignOut()
{
    QPointer<SyncEngine> self = this;
    auto resetting = m_signOut.resetAfterSignOut();
    const SignOutCoordinator::ResetResult result = co_await resetting;
    if (self)
        applyResetResult(result);
}

void SyncEngine::clearSyncProgress(DefaultsSuite& progress)
{
    SyncProgress::clear(progress);
}

// Waits for this process's own round first, then takes the "sync" lease to keep out rounds of
// other processes while the server deletes. Local data is not touched here.
QCoro::Task<BackendResult<void>> SyncEngine::deleteAccount()
{
    QPointer<SyncEngine> self = this;
    auto idle = m_rounds.waitUntilIdle();
    co_await idle;
    if (!self)
        co_return BackendError(posixError(ECANCELED, QStringLiteral("sync engine gone")));
    auto waiting = waitForStoreLease(m_context.configuration(), StoreLease::syncPurpose,
                                     m_leaseTimeout, CancellationToken());
    Result<StoreLease> lease = co_await waiting;
    if (!lease)
        co_return BackendError(lease.error());
    const std::shared_ptr<const SyncTransport> transport = m_transport;
    auto deleting = transport->deleteAccount(CancellationToken());
    auto deleted = co_await deleting;
    co_return deleted;
}

} // namespace pinora
