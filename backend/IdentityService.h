#pragma once

#include "Result.h"

#include <QString>

namespace pinora {

// What the backend client needs of the identity-service client: whether it has been
// configured in this process, and the keychain access group for its signed-in user.
class IdentityService {
public:
    virtual ~IdentityService() = default;
    virtual bool hasDefaultApp() const = 0;
    // Fails with the keychain's error (a domain and a code) when the group is refused.
    virtual Status useUserAccessGroup(const QString& group) = 0;
};

} // namespace pinora
