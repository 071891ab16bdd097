/*
 * Derives what the account pane shows from the account store and the sync engine, and runs the
 * sign-out and the clean-up retry as coroutines. Getters ask the services on each read; changes in
 * the services are relayed as the model's own signals. A sign-out passes through a count, a
 * question and the run itself, and the remembered uid and a question number decide whether a late
 * count may still ask. After its wait each coroutine checks a weak pointer to the model before
 * using a member.
 */
#include "SettingsViewModel.h"

#include "AuthStore.h"
#include "L10n.h"
#include "Log.h"
#include "SyncEngineState.h"

namespace pinora {

namespace {

// The sync engine's code after a reset of the local data failed.
const QString localStoreCode = QStringLiteral("local_store");

} // namespace

// The order of the tests matters: a present user wins even during a reset, and the error code
// counts only while a reset is on. With no user and a reset running, "local_store" gives
// cleanupFailed, while another code or none gives signingOut; with no reset the same code gives
// signedOut.
AccountState AccountStates::derive(bool hasUser, bool isResetting,
                                   const std::optional<QString>& lastErrorCode)
{
    if (hasUser)
        return AccountState::signedIn;
    if (!isResetting)
        return AccountState::signedOut;
    return lastErrorCode == localStoreCode ? AccountState::cleanupFailed : AccountState::signingOut;
}

QString AccountStates::rawValue(AccountState state)
{
    // There is no default, so a compiler can warn when a state is added; signedOut leaves through
    // the final return.
    switch (state) {
    case AccountState::signedIn:
        return QStringLiteral("signedIn");
    case AccountState::signingOut:
        return QStringLiteral("signingOut");
    case AccountState::cleanupFailed:
        return QStringLiteral("cleanupFailed");
    case AccountState::signedOut:
        break;
    }
    return QStringLiteral("signedOut");
}

SettingsViewModel::SettingsViewModel(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
    if (AuthStore* auth = m_services.auth) {
        connect(auth, &AuthStore::userChanged, this, &SettingsViewModel::identityChanged);
        connect(auth, &AuthStore::userChanged, this, &SettingsViewModel::refreshAccount);
        // A question asked for one account never outlives it: confirming it later would
        // sign out whoever is signed in by then with the first account's count.
        connect(auth, &AuthStore::userChanged, this, [this] {
            if (userID() != m_signOutUserID)
                cancelSignOut();
        });
    }
    if (SyncEngineState* sync = m_services.sync) {
        // Each of these signals ends as accountChanged, since the derived state and the sync
        // switch are both read from the engine.
        for (auto change :
             {&SyncEngineState::isResettingChanged, &SyncEngineState::lastErrorCodeChanged,
              &SyncEngineState::isAutoSyncEnabledChanged})
            connect(sync, change, this, &SettingsViewModel::refreshAccount);
        connect(sync, &SyncEngineState::isResettingChanged, this, &SettingsViewModel::busyChanged);
    }
    // canSignOut, signOutProgress and canRetryCleanup notify through busyChanged but also depend
    // on the user and the engine, so an account change has to be passed on as a busy change too.
    connect(this, &SettingsViewModel::accountChanged, this, &SettingsViewModel::busyChanged);
    if (m_services.maintenance.observe)
        m_services.maintenance.observe(this, [this] { emit accountChanged(); });
}

std::optional<AuthUser> SettingsViewModel::user() const
{
    return m_services.auth ? m_services.auth->user() : std::nullopt;
}

bool SettingsViewModel::isResetting() const
{
    return m_services.sync && m_services.sync->isResetting();
}

AccountState SettingsViewModel::accountState() const
{
    return AccountStates::derive(user().has_value(), isResetting(),
                                 m_services.sync ? m_services.sync->lastErrorCode() : std::nullopt);
}

QString SettingsViewModel::userID() const
{
    const std::optional<AuthUser> current = user();
    return current ? current->uid : QString();
}

QString SettingsViewModel::identityEmail() const
{
    const std::optional<AuthUser> current = user();
    return current ? current->email.value_or(QString()) : QString();
}

QString SettingsViewModel::identityText() const
{
    const QString email = identityEmail();
    return email.isEmpty() ? l10n::text(QStringLiteral("settings.account.signedIn")) : email;
}

bool SettingsViewModel::accountControlsEnabled() const
{
    return !isResetting();
}

bool SettingsViewModel::isAutoSyncEnabled() const
{
    return m_services.sync && m_services.sync->isAutoSyncEnabled();
}

void SettingsViewModel::setAutoSyncEnabled(bool enabled)
{
    // Nothing is stored here: the getter keeps reading the engine, so the switch shows a new value
    // once the engine reports it. Setting the current value again calls nothing.
    if (m_services.setAutoSync && enabled != isAutoSyncEnabled())
        m_services.setAutoSync(enabled);
}

bool SettingsViewModel::showsMaintenance() const
{
    return m_services.maintenance.isActive && m_services.maintenance.isActive();
}

QString SettingsViewModel::maintenanceText() const
{
    return showsMaintenance() && m_services.maintenance.message ? m_services.maintenance.message()
                                                                : QString();
}

bool SettingsViewModel::showsLoginFooter() const
{
    return accountState() == AccountState::signedOut;
}

bool SettingsViewModel::canSignOut() const
{
    // Both busy flags are part of the test, so a second press during the count or the run is
    // turned away.
    return user() && !isResetting() && !m_preparingSignOut && !m_signingOut && m_services.signOut;
}

QString SettingsViewModel::signOutProgress() const
{
    // Without a user the text is empty even while a reset goes on, because accountState already
    // tells that phase. Of the remaining cases the count is named first.
    if (!user())
        return QString();
    if (m_preparingSignOut)
        return l10n::text(QStringLiteral("settings.account.signOut.pushing"));
    if (m_signingOut || isResetting())
        return l10n::text(QStringLiteral("settings.account.signingOut"));
    return QString();
}

bool SettingsViewModel::canRetryCleanup() const
{
    return accountState() == AccountState::cleanupFailed && !m_retrying &&
           m_services.resetLocalData;
}

void SettingsViewModel::requestLogin()
{
    if (m_loginRequested)
        return;
    m_loginRequested = true;
    emit sheetChanged();
}

void SettingsViewModel::sheetClosed()
{
    if (!m_loginRequested)
        return;
    m_loginRequested = false;
    emit sheetChanged();
}

void SettingsViewModel::requestSignOut()
{
    prepareSignOut();
}

QCoro::Task<void> SettingsViewModel::prepareSignOut()
{
    if (!canSignOut())
        co_return;
    // The uid and the number are taken before the wait and compared after it. If this question
    // gets number 4 and cancelSignOut runs meanwhile, the counter stands at 5 and the result is
    // dropped.
    m_signOutUserID = userID();
    const quint64 question = ++m_signOutQuestion;
    setBusy(m_preparingSignOut, true);
    // The local copy keeps the command alive during the wait, even if the model and its services
    // are destroyed.
    const std::shared_ptr<const AccountSignOut> command = m_services.signOut;
    QPointer<SettingsViewModel> self(this);
    auto counting = command->prepare();
    const std::optional<qint64> unpushed = co_await counting;
    // No member may be touched before this test, as the model can be deleted while the count runs.
    if (!self)
        co_return;
    // Lowered before the staleness check below, so that a dropped question still frees the
    // sign-out button.
    setBusy(m_preparingSignOut, false);
    // The user may have gone meanwhile (signed out elsewhere), or the sections that asked
    // may have gone with their page: nothing to confirm then.
    if (userID() != m_signOutUserID || question != m_signOutQuestion)
        co_return;
    // Set before the signal, since signOutMessage has no signal of its own and is read again on
    // confirmingSignOutChanged.
    m_signOutMessage = AccountSignOut::confirmationMessage(unpushed);
    qCInfo(log::app(), "settings asks to sign out");
    m_confirmingSignOut = true;
    emit confirmingSignOutChanged();
}

void SettingsViewModel::confirmSignOut()
{
    if (!m_confirmingSignOut)
        return;
    // Lowered before anything starts, so a second confirmation of the same question returns at the
    // test above.
    m_confirmingSignOut = false;
    emit confirmingSignOutChanged();
    if (userID() != m_signOutUserID)
        return;
    signOut(m_signOutUserID);
}

// The uid is taken by value: the coroutine's frame needs its own copy, because m_signOutUserID can
// change during the wait.
QCoro::Task<void> SettingsViewModel::signOut(QString userID)
{
    if (!m_services.signOut || m_signingOut)
        co_return;
    setBusy(m_signingOut, true);
    const std::shared_ptr<const AccountSignOut> command = m_services.signOut;
    QPointer<SettingsViewModel> self(this);
    auto running = command->run(userID);
    const std::optional<AccountSignOut::Outcome> outcome = co_await running;
    // An outcome that arrives after the window closed is not shown.
    if (!self)
        co_return;
    setBusy(m_signingOut, false);
    // Only an explicit failure raises the alert; an empty outcome compares unequal to it and stays
    // silent.
    if (outcome == AccountSignOut::Outcome::failed)
        setSignOutFailed(true);
}

void SettingsViewModel::cancelSignOut()
{
    // A count still coming in asks nothing once the question was dropped.
    ++m_signOutQuestion;
    if (!m_confirmingSignOut)
        return;
    m_confirmingSignOut = false;
    emit confirmingSignOutChanged();
}

void SettingsViewModel::dismissSignOutFailed()
{
    setSignOutFailed(false);
}

void SettingsViewModel::retryCleanup()
{
    runCleanupRetry();
}

QCoro::Task<void> SettingsViewModel::runCleanupRetry()
{
    if (!canRetryCleanup())
        co_return;
    setBusy(m_retrying, true);
    // A copy of the callable stays in the coroutine's frame, so it outlives the model's services
    // if the window closes during the reset.
    const auto reset = m_services.resetLocalData;
    QPointer<SettingsViewModel> self(this);
    auto resetting = reset();
    co_await resetting;
    if (!self)
        co_return;
    // Only the busy flag is reset here; whether the retry helped shows in the engine's state, from
    // which accountState is derived.
    setBusy(m_retrying, false);
}

void SettingsViewModel::setSignOutFailed(bool failed)
{
    if (failed == m_signOutFailed)
        return;
    m_signOutFailed = failed;
    emit signOutFailedChanged();
}

// Takes the flag by reference so that the three busy flags share one change test and one signal.
void SettingsViewModel::setBusy(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit busyChanged();
}

} // namespace pinora
