/*
 * Joins option loading to the client: one overload supplies the default path, the other asks the
 * client before the disk. A failed load leaves the client as it was, so the call can be repeated.
 */
#include "IdentityServiceBootstrap.h"

#include "IdentityServiceClient.h"

namespace pinora::IdentityServiceBootstrap {

bool configure(IdentityServiceClient& client)
{
    return configure(client, IdentityOptions::defaultPath());
}

bool configure(IdentityServiceClient& client, const QString& optionsPath)
{
    if (client.hasDefaultApp())
        return true;
    const std::optional<IdentityOptions> options = IdentityOptions::fromFile(optionsPath);
    if (!options)
        return false;
    client.configure(*options);
    return true;
}

} // namespace pinora::IdentityServiceBootstrap
