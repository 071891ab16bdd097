#pragma once

#include <QString>

namespace pinora {

class IdentityService;

// Keeps the identity service's signed-in user where app extensions can read it too.
namespace SharedAuth {

inline const QString accessGroup = QStringLiteral("R4TW8KQ2ZN.com.brackwell.Pinora.shared");

// True when the identity service now keeps its user in the shared group. False, and
// nothing logged, when the service was never configured in this process; false with
// one error line when the group is refused. Every call asks the service again.
bool useSharedKeychain(IdentityService& identity);

} // namespace SharedAuth
} // namespace pinora
