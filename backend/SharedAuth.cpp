/*
 * Asks the identity service to switch to the shared keychain group and reports whether it did.
 */
#include "SharedAuth.h"

#include "IdentityService.h"
#include "Log.h"

namespace pinora::SharedAuth {

bool useSharedKeychain(IdentityService& identity)
{
    // The group is requested only once a default app exists.
    if (!identity.hasDefaultApp())
        return false;
    const Status status = identity.useUserAccessGroup(accessGroup);
    if (status)
        return true;
    qCCritical(log::auth(), "Shared auth keychain setup failed: %s (%lld)",
               qUtf8Printable(status.error().domain), static_cast<long long>(status.error().code));
    return false;
}

} // namespace pinora::SharedAuth
