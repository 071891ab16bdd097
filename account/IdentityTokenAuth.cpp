/*
 * Puts checks in front of the identity client's token, made anew on each call: configuration, then
 * a current user, then, if required, ownership of the local data. The first that fails answers
 * with a refusal before the client is asked for a token.
 */
#include "IdentityTokenAuth.h"

#include "IdentityClient.h"
#include "SyncPreferences.h"

namespace pinora {

namespace {

BackendError refusal(const char* code)
{
    return BackendError(APIError{QString::fromLatin1(code), -1, std::nullopt});
}

} // namespace

IdentityTokenAuth::IdentityTokenAuth(std::shared_ptr<IdentityClient> identity,
                                     bool requiresLocalDataOwner)
    : m_identity(std::move(identity)), m_requiresLocalDataOwner(requiresLocalDataOwner)
{
}

QCoro::Task<BackendResult<QString>> IdentityTokenAuth::idToken(bool forceRefresh)
{
    // The local copy keeps the client alive across the await.
    const std::shared_ptr<IdentityClient> identity = m_identity;
    if (!identity->hasDefaultApp())
        co_return refusal("auth_not_configured");
    const std::optional<QString> userID = identity->currentUserID();
    if (!userID)
        co_return refusal("auth_required");
    if (m_requiresLocalDataOwner) {
        const auto owner = SyncPreferences::readLocalDataOwner();
        // An unreadable owner or a different one refuses, while data without an owner passes.
        if (!owner || (*owner && **owner != *userID))
            co_return refusal("auth_required");
    }
    auto asking = identity->idToken(forceRefresh);
    auto token = co_await std::move(asking);
    if (!token)
        co_return BackendError(token.error());
    co_return std::move(token).value();
}

} // namespace pinora
