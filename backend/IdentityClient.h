#pragma once

#include "IdentityService.h"
#include "Result.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace pinora {

// The identity-service client as an app extension uses it to act for the user who signed
// in to the main program: configure it when this process has not, read the signed-in
// user the shared keychain group holds, and ask for that user's ID token.
class IdentityClient : public IdentityService {
public:
    // Configures the default app from the service's default options.
    virtual void configureDefaultApp() = 0;
    // The signed-in user's identifier; nothing while signed out.
    virtual std::optional<QString> currentUserID() const = 0;
    // An ID token of the current user; a cached one unless `forceRefresh`.
    virtual QCoro::Task<Result<QString>> idToken(bool forceRefresh) = 0;
};

} // namespace pinora
