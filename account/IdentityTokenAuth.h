#pragma once

#include "AuthProviding.h"

#include <memory>

namespace pinora {

class IdentityClient;

// The backend's bearer tokens: the identity service's ID token of the signed-in user.
// With `requiresLocalDataOwner`, no token is handed out while the local data belongs to
// another account (ids compared exactly) or its owner cannot be read, so the sync engine
// never sends one account's cards with another's token.
class IdentityTokenAuth final : public AuthProviding {
public:
    IdentityTokenAuth(std::shared_ptr<IdentityClient> identity, bool requiresLocalDataOwner);

    bool requiresLocalDataOwner() const { return m_requiresLocalDataOwner; }

    // Refusals are APIError "auth_not_configured" or "auth_required" (status -1); the
    // identity service's own failure to make a token passes through unchanged.
    QCoro::Task<BackendResult<QString>> idToken(bool forceRefresh) override;

private:
    std::shared_ptr<IdentityClient> m_identity;
    bool m_requiresLocalDataOwner;
};

} // namespace pinora
