#pragma once

#include "AccountTypes.h"
#include "StrictJson.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace pinora {

// The identity service's record of a signed-in user: its id, e-mail, and the providers
// the account is linked with, in the service's order.
struct IdentityUser {
    struct Provider {
        // "apple.com", "google.com", "password", or any other the service knows.
        QString providerID;
        // The user's id at that provider.
        QString uid;

        friend bool operator==(const Provider&, const Provider&) = default;
    };

    QString uid;
    std::optional<QString> email;
    QList<Provider> providers;

    static inline const QString appleProviderID = QStringLiteral("apple.com");
    static inline const QString googleProviderID = QStringLiteral("google.com");
    static inline const QString passwordProviderID = QStringLiteral("password");

    // Strict: "uid" a non-empty string, "email" an optional string, "providers" an
    // optional list of {"providerId", "uid"} strings.
    static IdentityUser read(const json::Object& object);
    QJsonObject toJson() const;

    friend bool operator==(const IdentityUser&, const IdentityUser&) = default;
};

// The account store's view of an identity user. The method is the first of apple, google
// and password that the account is linked with, whatever order the service lists them in.
AuthUser authUser(const IdentityUser& user);

} // namespace pinora
