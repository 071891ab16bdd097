/*
 * Decides whether sync may go on with the local data by comparing its recorded owner with the
 * signed-in user. check() reads both, hands them to decide() and acts on the answer: it records a
 * new owner, lets sync go on, or starts an account switch and refuses. The switch is a coroutine
 * that nobody awaits; m_accountSwitch stays true from before the sign-out begins until the reset
 * is over, and endAccountSwitch() then resumes whoever waits on it.
 */
#include "LocalDataOwnerGuard.h"

#include "Log.h"
#include "SignOutCoordinator.h"
#include "SyncPreferences.h"

namespace pinora {

LocalDataOwnership LocalDataOwnership::decide(const std::optional<QString>& owner,
                                              const std::optional<QString>& currentUserID)
{
    if (!currentUserID)
        return keep();
    if (!owner)
        return adopt(*currentUserID);
    if (*owner == *currentUserID)
        return keep();
    // The result carries the previous owner, not the new one: owner "u1" with user "u2" gives
    // reset("u1"), and that id goes on to the sign-out.
    return reset(*owner);
}

bool LocalDataOwnership::writeOwner(const QString& userID)
{
    return SyncPreferences::setLocalDataOwner(userID).ok();
}

LocalDataOwnerGuard::LocalDataOwnerGuard(SignOutCoordinator& signOut, QObject* parent)
    : QObject(parent), m_signOut(signOut)
{
}

bool LocalDataOwnerGuard::check()
{
    if (!m_currentUserID)
        return true;
    // Refused before the owner is read, so this check neither adopts data nor starts a switch
    // while a reset is running.
    if (m_signOut.isResetting())
        return false;
    // Read before asking who is signed in: an unreadable owner refuses in every case.
    const auto owner = SyncPreferences::readLocalDataOwner();
    if (!owner) {
        qCCritical(log::sync, "local data owner check skipped: owner file unreadable");
        return false;
    }
    const std::optional<QString> current = m_currentUserID();
    if (!current)
        return true;
    const LocalDataOwnership decision = LocalDataOwnership::decide(*owner, current);
    switch (decision.kind) {
    case LocalDataOwnership::Kind::adopt:
        // Sync may start only once the owner is recorded. After a failed write nothing is
        // remembered here, so a later check() decides afresh.
        if (!LocalDataOwnership::writeOwner(decision.userID)) {
            qCCritical(log::sync, "local data adoption failed: owner file not written");
            return false;
        }
        qCInfo(log::sync, "local data adopted by signed-in account");
        return true;
    case LocalDataOwnership::Kind::keep:
        return true;
    case LocalDataOwnership::Kind::reset:
        startAccountSwitch(decision.userID);
        return false;
    }
    return false;
}

void LocalDataOwnerGuard::startAccountSwitch(const QString& previousOwner)
{
    if (m_accountSwitch) {
        qCCritical(log::sync, "local data reset skipped: account switch could not start");
        return;
    }
    // Set before the call, because the coroutine runs at once up to its first suspension and may
    // even finish inside it; set afterwards, the flag could stay true for good.
    m_accountSwitch = true;
    runAccountSwitch(this, previousOwner);
}

void LocalDataOwnerGuard::endAccountSwitch()
{
    // Cleared before the waiters resume, so they find no switch running and may start one
    // themselves.
    m_accountSwitch = false;
    m_switchWaiters.resumeAll();
}

QCoro::Task<void> LocalDataOwnerGuard::runAccountSwitch(QPointer<LocalDataOwnerGuard> self,
                                                        QString previousOwner)
{
    if (!self)
        co_return;
    auto beginning = self->m_signOut.begin(previousOwner);
    const bool began = co_await beginning;
    if (!self)
        co_return;
    if (!began) {
        qCCritical(log::sync, "local data reset skipped: account switch could not start");
        self->endAccountSwitch();
        co_return;
    }
    qCInfo(log::sync, "local data reset started: signed-in account changed");
    if (self->m_resetLocalData) {
        // The copy keeps the callable and its captures alive while its task runs, even if the
        // guard is destroyed or given another one meanwhile.
        const ResetLocalData reset = self->m_resetLocalData;
        auto running = reset();
        co_await running;
    }
    if (self)
        self->endAccountSwitch();
}

QCoro::Task<void> LocalDataOwnerGuard::waitForAccountSwitch()
{
    co_await m_switchWaiters.until(m_accountSwitch);
}

} // namespace pinora
