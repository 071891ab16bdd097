#include "AccountSignOut.h"

#include "L10n.h"

namespace pinora {

AccountSignOut::AccountSignOut(Sync sync, SignOutFromAuth signOutFromAuth, PushRegistration push)
    : m_sync(std::move(sync)), m_signOutFromAuth(std::move(signOutFromAuth)),
      m_push(std::move(push))
{
}

QCoro::Task<std::optional<qint64>> AccountSignOut::prepare() const
{
    // Copies: the caller may drop the command while the round runs.
    const Sync sync = m_sync;
    if (sync.isBackendReachable && sync.isBackendReachable() && sync.pushRound) {
        auto pushing = sync.pushRound();
        co_await pushing;
    }
    co_return sync.unpushedCardCount ? sync.unpushedCardCount() : std::nullopt;
}

QString AccountSignOut::confirmationMessage(const std::optional<qint64>& unpushedCards)
{
    if (!unpushedCards)
        return l10n::text(QStringLiteral("account.signOut.message.unknown"));
    if (*unpushedCards == 0)
        return l10n::text(QStringLiteral("account.signOut.message"));
    return l10n::tr(QStringLiteral("account.signOut.message.unpushed %lld"), *unpushedCards);
}

QCoro::Task<std::optional<AccountSignOut::Outcome>> AccountSignOut::run(QString userID) const
{
    if (!m_sync.beginSignOut || !m_sync.beginSignOut(userID))
        co_return std::nullopt;
    const Sync sync = m_sync;
    const SignOutFromAuth signOutFromAuth = m_signOutFromAuth;
    const PushRegistration push = m_push;

    auto deregistering = push.deregister();
    co_await deregistering;
    auto signingOut = signOutFromAuth();
    const std::optional<SignInError> refused = co_await signingOut;
    if (refused) {
        sync.cancelSignOut(userID);
        auto registering = push.registerAgain();
        co_await registering;
        qCCritical(AuthLog::logger(),
                   "account sign-out failed: the identity service refused to sign out");
        co_return Outcome::failed;
    }
    auto resetting = sync.resetLocalDataAfterSignOut();
    co_await resetting;
    co_return Outcome::signedOut;
}

} // namespace pinora
