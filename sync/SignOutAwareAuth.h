#pragma once

#include "AuthProviding.h"

#include <memory>
#include <optional>

namespace pinora {

// A token source that refuses tokens while the local data is leaving: a token fetched
// across the start of a reset, or while the sign-out marker concerns `userID` (any marker
// when none is given), would let a request carry the old account's data. Refusals are
// "auth_required" with no HTTP status. GUI thread only.
class SignOutAwareAuth final : public AuthProviding {
public:
    SignOutAwareAuth(std::shared_ptr<AuthProviding> base, std::optional<QString> userID)
        : m_base(std::move(base)), m_userID(std::move(userID))
    {
    }

    QCoro::Task<BackendResult<QString>> idToken(bool forceRefresh) override;

private:
    std::shared_ptr<AuthProviding> m_base;
    std::optional<QString> m_userID;
};

} // namespace pinora
