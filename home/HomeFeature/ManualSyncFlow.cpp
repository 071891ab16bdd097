/*
 * Runs a manual sync from the button press to the reported outcome. startManualSync opens the
 * login sheet, looks maintenance up again or starts a round; the last two go through the request
 * gate as coroutines, and both end in finishManualSync, which reports an issue if there is one. A
 * login sheet that closes comes back through resumeAfterLogin, which reads the flag set when the
 * sheet was opened. The button state is derived afresh from the services, and the stored copy
 * serves only to tell when it changed.
 */
#include "ManualSyncFlow.h"

#include "SyncEngineState.h"
#include "SyncRequestGate.h"
#include "SyncStatusReporting.h"

namespace pinora {

namespace {
const QString maintenanceCode = QStringLiteral("maintenance_mode");
}

ManualSyncFlow::ManualSyncFlow(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    const auto follow = [this] { updateButtonState(); };
    connect(&m_services.sync, &SyncEngineState::isSyncingChanged, this, follow);
    connect(&m_services.requests, &SyncRequestGate::isRunningChanged, this, follow);
    connect(&m_services.status, &SyncStatusReporting::changed, this, follow);
    // Stored without a signal: nothing can be connected yet, and later updates need a starting
    // value to compare with.
    m_buttonState = buttonState();
}

// The order settles overlaps: with the gate running and the engine syncing, the answer is Syncing,
// and once only the gate runs it is Checking. A signed-out user with an issue gets SignIn, not
// Retry.
ManualSyncFlow::ButtonState ManualSyncFlow::buttonState() const
{
    if (m_services.sync.isSyncing())
        return ButtonState::Syncing;
    if (m_services.requests.isRunning())
        return ButtonState::Checking;
    if (!m_services.currentUserID())
        return ButtonState::SignIn;
    if (m_services.status.hasIssue())
        return ButtonState::Retry;
    return ButtonState::Idle;
}

void ManualSyncFlow::startManualSync()
{
    if (m_services.sync.isSyncing() || m_services.sync.isResetting() ||
        m_services.requests.isRunning())
        return;
    const std::optional<QString> account = m_services.currentUserID();
    if (!account) {
        setResumesAfterLogin(true);
        setAwaitingLogin(true);
        setSheet(Sheet::Login);
        return;
    }
    if (m_services.maintenance.isActive && m_services.maintenance.isActive())
        beginMaintenanceCheck(*account);
    else
        beginSync(*account);
}

void ManualSyncFlow::resumeAfterLogin()
{
    setAwaitingLogin(false);
    // Read before it is cleared, since the branch below depends on it; clearing it means a waiting
    // sync is resumed at most once.
    const bool resumes = m_resumesAfterLogin;
    setResumesAfterLogin(false);
    const std::optional<QString> account = m_services.currentUserID();
    updateButtonState();
    if (!account)
        return;
    if (resumes)
        beginSync(*account);
    else if (m_services.triggerSync)
        m_services.triggerSync();
}

void ManualSyncFlow::sheetClosed()
{
    if (m_sheet == Sheet::Login)
        setSheet(Sheet::None);
    resumeAfterLogin();
}

void ManualSyncFlow::cancel()
{
    // Cleared before the sheet closes: should closing it lead back into resumeAfterLogin, no
    // manual sync starts from there.
    setResumesAfterLogin(false);
    setAwaitingLogin(false);
    setSheet(Sheet::None);
}

void ManualSyncFlow::accountChanged()
{
    updateButtonState();
}

void ManualSyncFlow::beginSync(const QString& account)
{
    QPointer<ManualSyncFlow> self(this);
    m_services.requests.begin([self, account] { return syncWork(self, account); },
                              [self, account] {
                                  if (self)
                                      self->finishManualSync(account);
                              });
}

void ManualSyncFlow::beginMaintenanceCheck(const QString& account)
{
    QPointer<ManualSyncFlow> self(this);
    m_services.requests.begin([self] { return maintenanceCheck(self); },
                              [self, account] {
                                  if (self)
                                      self->finishManualSync(account);
                              });
}

// Takes its arguments by value, because the coroutine can outlive the caller's references. After
// the wait `self` is checked again, as the flow may have been destroyed meanwhile.
QCoro::Task<void> ManualSyncFlow::syncWork(QPointer<ManualSyncFlow> self, QString account)
{
    if (!self)
        co_return;
    // A manual round runs whatever the auto-sync switch says; the engine's own checks
    // (signed in, online, no maintenance) still apply.
    auto round = self->m_services.sync.syncNow(false);
    co_await round;
    if (!self)
        co_return;
    // A signed-out state compares unequal to the account, so neither a logout nor a switch of
    // account during the round calls didSync.
    if (self->m_services.currentUserID() == account && self->m_services.didSync)
        self->m_services.didSync();
}

QCoro::Task<void> ManualSyncFlow::maintenanceCheck(QPointer<ManualSyncFlow> self)
{
    if (!self || !self->m_services.maintenance.refresh)
        co_return;
    // The announcement may be stale; only a fresh look decides.
    auto refresh = self->m_services.maintenance.refresh();
    co_await refresh;
    if (!self)
        co_return;
    // Called without testing that it is set: startManualSync comes here only after it did.
    if (self->m_services.maintenance.isActive()) {
        self->m_services.sync.setLastErrorCode(maintenanceCode);
        co_return;
    }
    // Maintenance is over: sync at once under a new request; this one's finish then finds
    // itself outdated and does nothing.
    self->m_services.requests.setRunning(false);
    // The gate must be released first, or the running check in startManualSync would return at
    // once.
    self->startManualSync();
}

void ManualSyncFlow::finishManualSync(const QString& account)
{
    if (m_services.currentUserID() != account)
        return;
    if (m_sheet != Sheet::None)
        return;
    if (!m_services.status.hasIssue())
        return;
    if (m_services.showProblem)
        m_services.showProblem(m_services.status.detailedIssueMessage());
}

void ManualSyncFlow::setSheet(Sheet sheet)
{
    if (m_sheet == sheet)
        return;
    m_sheet = sheet;
    emit sheetChanged();
}

void ManualSyncFlow::setAwaitingLogin(bool value)
{
    if (m_isAwaitingLogin == value)
        return;
    m_isAwaitingLogin = value;
    emit isAwaitingLoginChanged();
}

void ManualSyncFlow::setResumesAfterLogin(bool value)
{
    if (m_resumesAfterLogin == value)
        return;
    m_resumesAfterLogin = value;
    emit resumesManualSyncAfterLoginChanged();
}

void ManualSyncFlow::updateButtonState()
{
    const ButtonState state = buttonState();
    if (m_buttonState == state)
        return;
    m_buttonState = state;
    emit buttonStateChanged();
}

} // namespace pinora
