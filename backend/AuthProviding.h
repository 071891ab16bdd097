#pragma once

#include "BackendError.h"

#include <QCoroTask>
#include <QString>

namespace pinora {

// Where bearer tokens come from. Providers live with their owners (the account's
// identity-token provider, the sync engine's sign-out-aware wrapper, a fixed token).
class AuthProviding {
public:
    virtual ~AuthProviding() = default;
    // `forceRefresh` asks for a new token instead of a cached one.
    virtual QCoro::Task<BackendResult<QString>> idToken(bool forceRefresh) = 0;
};

} // namespace pinora
