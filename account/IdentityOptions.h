#pragma once

#include "Result.h"
#include "StrictJson.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace pinora {

// The identity service's public configuration, shipped as a JSON file beside the
// program. Nothing in it is secret: the API key and the Google client secret of an
// installed application are known to anyone who has the program. Without the file
// every account feature stays off.
//
//   {"endpoint": "https://…", "apiKey": "…",
//    "googleClientID": "…", "googleClientSecret": "…",
//    "appleWebClientID": "…", "appleWebRedirectURI": "https://…"}
//
// The two Apple values are what the program was registered with for Sign in with Apple on
// the web; they are checked when a sign-in starts, not here.
struct IdentityOptions {
    static inline const QString fileName = QStringLiteral("identity-options.json");
    // A real options file is a few hundred bytes.
    static inline constexpr qint64 maxFileBytes = 65'536;

    // https, or http to a loopback address for a service running on this machine.
    QUrl endpoint;
    QString apiKey;
    std::optional<QString> googleClientID;
    std::optional<QString> googleClientSecret;
    std::optional<QString> appleWebClientID = std::nullopt;
    std::optional<QString> appleWebRedirectURI = std::nullopt;

    // The file beside the running program, unless PINORA_IDENTITY_OPTIONS names another
    // (a test's fake identity service).
    static QString defaultPath();

    static json::Decoded<IdentityOptions> fromJson(const QByteArray& bytes);
    // Unreadable, too large or not options: nothing.
    static std::optional<IdentityOptions> fromFile(const QString& path);

    friend bool operator==(const IdentityOptions&, const IdentityOptions&) = default;
};

} // namespace pinora
