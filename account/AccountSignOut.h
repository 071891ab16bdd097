#pragma once

#include "AccountTypes.h"
#include "PushRegistration.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace pinora {

class SyncEngine;

// The one command that signs the user out, in a fixed order: the sync engine stops and
// marks the local data as leaving, the push registration is withdrawn, the identity signs
// out, and only then is the local data deleted. When the identity service refuses, the
// sign-out is undone and every card stays.
//
// Before asking the user, the caller runs `prepare`: one push round while the backend can
// be reached, then the count of cards still not on the server, which the confirmation
// names so nobody loses cards without being told.
//
// GUI thread only.
class AccountSignOut {
public:
    enum class Outcome { signedOut, failed };

    struct Sync {
        // Writes the pending-sign-out marker and stops sync; false when that could not be
        // done (a reset pending already, the marker or the lease failed).
        std::function<QCoro::Task<bool>(const QString& userID)> beginSignOut;
        std::function<QCoro::Task<void>(const QString& userID)> cancelSignOut;
        // Waits for a running round, then deletes the local data.
        std::function<QCoro::Task<void>()> resetLocalDataAfterSignOut;
        // Before asking: one round when the backend can be reached, then the number of
        // cards still not on the server (absent when they cannot be counted).
        std::function<QCoro::Task<std::optional<qint64>>()> pushBeforeSignOut;

        // The program's engine's own commands; nothing happens once it is gone.
        static Sync of(SyncEngine& engine);
    };
    // Signs out of the identity service and the Google flow; nothing, or why not.
    using SignOutFromAuth = std::function<QCoro::Task<std::optional<SignInError>>()>;

    AccountSignOut(Sync sync, SignOutFromAuth signOutFromAuth, PushRegistration push);

    // How many cards would leave with the account unpushed, after one round when the
    // backend is reachable; absent when the store could not tell.
    QCoro::Task<std::optional<qint64>> prepare() const;
    // The confirmation's sentence for that count.
    static QString confirmationMessage(const std::optional<qint64>& unpushedCards);

    // Absent when the sign-out could not begin (then nothing happened); else the outcome.
    // Never fails otherwise: `signedOut` whenever the identity signed out, also when the
    // local reset after it failed (the engine then shows it and retries).
    QCoro::Task<std::optional<Outcome>> run(QString userID) const;

private:
    Sync m_sync;
    SignOutFromAuth m_signOutFromAuth;
    PushRegistration m_push;
};

} // namespace pinora
