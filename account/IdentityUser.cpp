/*
 * Converts a user record between JSON and memory, and derives from it a single sign-in method for
 * the account. read serves both the service's answers and the session kept in the keychain, which
 * toJson writes, so the two have to agree on their keys.
 */
#include "IdentityUser.h"

#include <QJsonArray>

namespace pinora {

IdentityUser IdentityUser::read(const json::Object& object)
{
    IdentityUser user;
    user.uid = object.string(QStringLiteral("uid"));
    if (user.uid.isEmpty())
        json::fail(json::DecodeError::Kind::dataCorrupted, object.path(QStringLiteral("uid")),
                   QStringLiteral("an empty user id"));
    user.email = object.optionalString(QStringLiteral("email"));
    // A missing list leaves providers empty. The index goes into each entry's path, so an error
    // can point at the entry concerned.
    if (const auto providers = object.optional(QStringLiteral("providers"))) {
        const QString path = object.path(QStringLiteral("providers"));
        const QJsonArray list = json::asArray(*providers, path);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const json::Object entry(list.at(i), json::childPath(path, i));
            user.providers.append(
                {entry.string(QStringLiteral("providerId")), entry.string(QStringLiteral("uid"))});
        }
    }
    return user;
}

QJsonObject IdentityUser::toJson() const
{
    QJsonArray list;
    for (const Provider& provider : providers)
        list.append(QJsonObject{{QStringLiteral("providerId"), provider.providerID},
                                {QStringLiteral("uid"), provider.uid}});
    QJsonObject out{{QStringLiteral("uid"), uid}, {QStringLiteral("providers"), list}};
    // Left out when absent, so that read finds no email again.
    if (email)
        out.insert(QStringLiteral("email"), *email);
    return out;
}

AuthUser authUser(const IdentityUser& user)
{
    AuthUser out{user.uid, user.email, std::nullopt, std::nullopt};
    // The order is the preference: the outer loop runs over methods, so a user whose list names
    // Google first and Apple second is still reported as Apple.
    const std::pair<AccountSignInMethod, QString> order[] = {
        {AccountSignInMethod::apple, IdentityUser::appleProviderID},
        {AccountSignInMethod::google, IdentityUser::googleProviderID},
        {AccountSignInMethod::password, IdentityUser::passwordProviderID},
    };
    for (const auto& [method, providerID] : order) {
        for (const IdentityUser::Provider& provider : user.providers) {
            if (provider.providerID == providerID) {
                out.signInMethod = method;
                out.providerUserID = provider.uid;
                return out;
            }
        }
    }
    // Without a matching provider, method and provider ID stay unset.
    return out;
}

} // namespace pinora
