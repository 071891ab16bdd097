#pragma once

#include <QString>

namespace pinora {

class IdentityServiceClient;

// Switches the identity service on at start-up, only when the program ships its options
// file; without it every account feature stays off for the life of the process.
namespace IdentityServiceBootstrap {

// True when the client is configured afterwards. A client configured already answers
// true without the file being read again; a missing or unreadable file gives false.
// Nothing is logged.
bool configure(IdentityServiceClient& client);
bool configure(IdentityServiceClient& client, const QString& optionsPath);

} // namespace IdentityServiceBootstrap
} // namespace pinora
