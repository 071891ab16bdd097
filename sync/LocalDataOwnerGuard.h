#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

// After the Qt headers: moc reads the coroutine support only in this order.
#include "SuspendedWaiters.h"

#include <functional>
#include <optional>

namespace pinora {

class SignOutCoordinator;

// Who the local data belongs to, against who is signed in.
struct LocalDataOwnership {
    enum class Kind { adopt, reset, keep };

    Kind kind = Kind::keep;
    // The user who adopts the data, or the previous owner whose data must go.
    QString userID;

    static LocalDataOwnership keep() { return {}; }
    static LocalDataOwnership adopt(QString userID) { return {Kind::adopt, std::move(userID)}; }
    static LocalDataOwnership reset(QString previousOwner)
    {
        return {Kind::reset, std::move(previousOwner)};
    }

    // Nobody signed in keeps whatever is there; unowned data is adopted; data of another
    // account (ids compared exactly) must be reset first.
    static LocalDataOwnership decide(const std::optional<QString>& owner,
                                     const std::optional<QString>& currentUserID);
    // Records `userID` as the owner; false when the file could not be written.
    static bool writeOwner(const QString& userID);

    friend bool operator==(const LocalDataOwnership& a, const LocalDataOwnership& b)
    {
        return a.kind == b.kind && (a.kind == Kind::keep || a.userID == b.userID);
    }
};

// Checked before any sync work: the local data may only ever be synced into the account
// that owns it. A signed-in user adopts unowned data; another account's data is reset
// first, through the same reset as a sign-out. GUI thread only.
class LocalDataOwnerGuard final : public QObject {
    Q_OBJECT
public:
    using CurrentUserID = std::function<std::optional<QString>()>;
    using ResetLocalData = std::function<QCoro::Task<void>()>;

    explicit LocalDataOwnerGuard(SignOutCoordinator& signOut, QObject* parent = nullptr);
    // Callers still waiting for an account switch are resumed.
    ~LocalDataOwnerGuard() override { m_switchWaiters.resumeAll(); }

    void setCurrentUserID(CurrentUserID provider) { m_currentUserID = std::move(provider); }
    void setResetLocalData(ResetLocalData reset) { m_resetLocalData = std::move(reset); }

    // True when sync work may go on for the local data. Adopts unowned data for the
    // signed-in user, and starts an account switch when another account owns it.
    bool check();
    void startAccountSwitch(const QString& previousOwner);
    bool isSwitchingAccount() const { return m_accountSwitch; }
    // Returns once no account switch runs (at once when none does).
    QCoro::Task<void> waitForAccountSwitch();

private:
    static QCoro::Task<void> runAccountSwitch(QPointer<LocalDataOwnerGuard> self,
                                              QString previousOwner);
    void endAccountSwitch();

    SignOutCoordinator& m_signOut;
    CurrentUserID m_currentUserID;
    ResetLocalData m_resetLocalData;
    bool m_accountSwitch = false;
    SuspendedWaiters m_switchWaiters;
};

} // namespace pinora
