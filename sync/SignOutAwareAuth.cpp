/*
 * Asks the wrapped source for a token and hands it on only if no sign-out concerned the user
 * before or after the wait; the source's own failures pass through.
 */
#include "SignOutAwareAuth.h"

#include "SignOutCoordinator.h"
#include "SyncPreferences.h"

namespace pinora {

namespace {

BackendError authRequired()
{
    return APIError{QStringLiteral("auth_required"), -1, std::nullopt};
}

} // namespace

QCoro::Task<BackendResult<QString>> SignOutAwareAuth::idToken(bool forceRefresh)
{
    // Copies: the wrapper may go while the base source is asked.
    const std::shared_ptr<AuthProviding> base = m_base;
    const std::optional<QString> userID = m_userID;
    if (SyncPreferences::isSigningOut(userID))
        co_return authRequired();
    const quint64 generation = SignOutCoordinator::resetGeneration();
    auto call = base->idToken(forceRefresh);
    auto token = co_await call;
    if (!token)
        co_return token;
    // A reset that began and ended during the wait leaves no marker behind; only the changed
    // generation shows it.
    if (SignOutCoordinator::resetGeneration() != generation ||
        SyncPreferences::isSigningOut(userID))
        co_return authRequired();
    co_return token;
}

} // namespace pinora
