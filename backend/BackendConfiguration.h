#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pinora {

class DefaultsSuite;

// Where the backend is and which device is asking.
namespace BackendConfiguration {

// The key under which both preference suites keep the device identifier.
inline const QString deviceIDKey = QStringLiteral("sync.deviceID");

// The backend's base URL: the build's setting, or the environment variable
// PINORA_BACKEND_URL where one is set (tests point it at their fake backend). Made
// once; a value that is not an https URL (or http on a loopback host) stops the
// program at that first use, since every request would go astray.
QUrl baseURL();

// The URL of a base-URL text: https with a host and no query, or http on a loopback
// host; a trailing "/" is dropped. Nothing for anything else.
std::optional<QUrl> parseBaseURL(const QString& text);

// This installation's identifier, worked out anew at every read from the app group's
// suite, then the standard suite, else made as "ios-" and a new upper-case UUID; the
// result is written to both suites unless the app group already held it.
QString deviceID();
QString deviceID(DefaultsSuite& appGroup, DefaultsSuite& standard);

} // namespace BackendConfiguration
} // namespace pinora
