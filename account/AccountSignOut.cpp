/*
 * Carries out a sign-out as a chain of awaited steps, each passed in as a function, so that the
 * order is kept here and the work is done elsewhere. Sync::of ties the engine's commands to a weak
 * pointer, and prepare supplies the count that confirmationMessage puts into words. After that,
 * run begins the sign-out, withdraws the push registration and signs out of the identity. A
 * refusal reverts the first two steps, and the local reset comes last.
 */
#include "AccountSignOut.h"

#include "L10n.h"
#include "SyncEngine.h"

#include <QPointer>

namespace pinora {

AccountSignOut::AccountSignOut(Sync sync, SignOutFromAuth signOutFromAuth, PushRegistration push)
    : m_sync(std::move(sync)), m_signOutFromAuth(std::move(signOutFromAuth)),
      m_push(std::move(push))
{
}

AccountSignOut::Sync AccountSignOut::Sync::of(SyncEngine& engine)
{
    // The commands may outlive the engine. Once it is gone, beginSignOut answers false, which
    // makes run stop before its first change, and pushBeforeSignOut answers absent, which reads as
    // an unknown count.
    const QPointer<SyncEngine> weak(&engine);
    Sync sync;
    sync.beginSignOut = [weak](const QString& userID) -> QCoro::Task<bool> {
        if (!weak)
            co_return false;
        auto beginning = weak->beginSignOut(userID);
        const bool began = co_await beginning;
        co_return began;
    };
    sync.cancelSignOut = [weak](const QString& userID) -> QCoro::Task<void> {
        if (!weak)
            co_return;
        auto cancelling = weak->cancelSignOut(userID);
        co_await cancelling;
    };
    sync.resetLocalDataAfterSignOut = [weak]() -> QCoro::Task<void> {
        if (!weak)
            co_return;
        auto resetting = weak->resetLocalDataAfterSignOut();
        co_await resetting;
    };
    sync.pushBeforeSignOut = [weak]() -> QCoro::Task<std::optional<qint64>> {
        if (!weak)
            co_return std::nullopt;
        auto pushing = weak->pushBeforeSignOut();
        const std::optional<qint64> unpushed = co_await pushing;
        co_return unpushed;
    };
    return sync;
}

QCoro::Task<std::optional<qint64>> AccountSignOut::prepare() const
{
    // Without the command the count is absent, not zero, so the user is not told that all cards
    // are on the server.
    if (!m_sync.pushBeforeSignOut)
        co_return std::nullopt;
    // A copy: the caller may drop the command while the round runs.
    const auto push = m_sync.pushBeforeSignOut;
    auto pushing = push();
    const std::optional<qint64> unpushed = co_await pushing;
    co_return unpushed;
}

QString AccountSignOut::confirmationMessage(const std::optional<qint64>& unpushedCards)
{
    if (!unpushedCards)
        return l10n::text(QStringLiteral("account.signOut.message.unknown"));
    // Absent and zero are different answers: absent gives the "unknown" sentence, 0 the plain one,
    // and 3 the one that names 3 cards.
    if (*unpushedCards == 0)
        return l10n::text(QStringLiteral("account.signOut.message"));
    return l10n::tr(QStringLiteral("account.signOut.message.unpushed %lld"), *unpushedCards);
}

QCoro::Task<std::optional<AccountSignOut::Outcome>> AccountSignOut::run(QString userID) const
{
    // Copies first: the caller may drop the command while the steps run.
    const Sync sync = m_sync;
    const SignOutFromAuth signOutFromAuth = m_signOutFromAuth;
    const PushRegistration push = m_push;
    // This is the only function tested for being set. With it present, the others used below must
    // be set too, since calling an empty std::function throws.
    if (!sync.beginSignOut)
        co_return std::nullopt;
    auto beginning = sync.beginSignOut(userID);
    const bool began = co_await beginning;
    if (!began)
        co_return std::nullopt;

    auto deregistering = push.deregister();
    co_await deregistering;
    auto signingOut = signOutFromAuth();
    const std::optional<SignInError> refused = co_await signingOut;
    if (refused) {
        // The engine is released first, then push is registered again. Both are needed because
        // both steps were taken before the identity service gave its answer.
        auto cancelling = sync.cancelSignOut(userID);
        co_await cancelling;
        auto registering = push.registerAgain();
        co_await registering;
        qCCritical(AuthLog::logger(),
                   "account sign-out failed: the identity service refused to sign out");
        co_return Outcome::failed;
    }
    // Deleting comes only after the identity has signed out, as it cannot be undone like the
    // earlier steps. The reset reports no result, so the outcome is signedOut either way.
    auto resetting = sync.resetLocalDataAfterSignOut();
    co_await resetting;
    co_return Outcome::signedOut;
}

} // namespace pinora
