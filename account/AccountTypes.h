#pragma once

#include "Error.h"

#include <QHashFunctions>
#include <QLoggingCategory>
#include <QString>

#include <optional>
#include <variant>

namespace pinora {

// The provider an account is linked with. Raw values are compared exactly: "Apple" is
// no method.
enum class AccountSignInMethod { apple, google, password };

QString rawValue(AccountSignInMethod method);
std::optional<AccountSignInMethod> accountSignInMethod(const QString& raw);

inline size_t qHash(AccountSignInMethod method, size_t seed = 0)
{
    return qHash(rawValue(method), seed);
}

// The signed-in user as the account store publishes it. `uid` is also the id recorded
// as the owner of the local data.
struct AuthUser {
    QString uid;
    std::optional<QString> email;
    std::optional<AccountSignInMethod> signInMethod;
    std::optional<QString> providerUserID;

    friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

// What the sign-in flows fail with. A user's cancellation is never one of these.
struct AuthError {
    enum class Kind { rejected, notConfigured, notSignedIn, invalidResponse, credentialsRejected };

    Kind kind = Kind::invalidResponse;
    // Only for `rejected`: why the identity service or the Google flow refused.
    std::optional<Error> underlying;

    static AuthError rejected(Error underlying) { return {Kind::rejected, std::move(underlying)}; }
    static AuthError notConfigured() { return {Kind::notConfigured, std::nullopt}; }
    static AuthError notSignedIn() { return {Kind::notSignedIn, std::nullopt}; }
    static AuthError invalidResponse() { return {Kind::invalidResponse, std::nullopt}; }
    static AuthError credentialsRejected() { return {Kind::credentialsRejected, std::nullopt}; }

    friend bool operator==(const AuthError&, const AuthError&) = default;
};

// How a sign-in step can end badly: an AuthError, or an error passed through unchanged
// (the user's cancellation, which callers end silently, or the identity service's own).
class SignInError {
public:
    SignInError(AuthError error) : m_value(std::move(error)) {}
    SignInError(Error error) : m_value(std::move(error)) {}

    // The standard cancellation of the network layer, as every cancelled wait reports it.
    static SignInError cancelled();

    const AuthError* auth() const { return std::get_if<AuthError>(&m_value); }
    const Error* other() const { return std::get_if<Error>(&m_value); }
    bool isCancellation() const;

    friend bool operator==(const SignInError&, const SignInError&) = default;

private:
    std::variant<AuthError, Error> m_value;
};

// Declared for re-authentication requests; nothing in the program creates one yet.
struct AccountReauthentication {
    QString userID;
    std::optional<QString> providerUserID;
    std::optional<QString> appleAuthorizationCode;

    friend bool operator==(const AccountReauthentication&,
                           const AccountReauthentication&) = default;
};

// The "auth" category of the program's log, on which the sign-out writes.
namespace AuthLog {
const QLoggingCategory& logger();
}

} // namespace pinora
