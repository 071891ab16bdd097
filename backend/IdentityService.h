#pragma once

#include "Result.h"

#include <QString>

namespace pinora {

// What the backend client needs of the identity-service client: whether it has been
// configured in this process, and the keychain access group for its signed-in user.
class IdentityService {
public:
    // The domain of the client's own failures (no token, a refused refresh); sync work
    // tells them apart from network failures by it.
    static inline const QString errorDomain = QStringLiteral("identity");

    virtual ~IdentityService() = default;
    virtual bool hasDefaultApp() const = 0;
    // Fails with the keychain's error (a domain and a code) when the group is refused.
    virtual Status useUserAccessGroup(const QString& group) = 0;
};

} // namespace pinora
