/*
 * Converts sign-in methods to and from their raw text, makes and recognises the cancellation that
 * travels as an ordinary Error, and gives access to the auth log category.
 */
#include "AccountTypes.h"

#include "HttpTypes.h"
#include "Log.h"

namespace pinora {

QString rawValue(AccountSignInMethod method)
{
    switch (method) {
    case AccountSignInMethod::apple:
        return QStringLiteral("apple");
    case AccountSignInMethod::google:
        return QStringLiteral("google");
    case AccountSignInMethod::password:
        return QStringLiteral("password");
    }
    return {};
}

std::optional<AccountSignInMethod> accountSignInMethod(const QString& raw)
{
    // Searching through rawValue keeps both directions in agreement. A new method has to be added
    // to this list as well, or its text will not be recognised.
    for (const AccountSignInMethod method :
         {AccountSignInMethod::apple, AccountSignInMethod::google, AccountSignInMethod::password}) {
        if (rawValue(method) == raw)
            return method;
    }
    return std::nullopt;
}

SignInError SignInError::cancelled()
{
    return SignInError(http::errors::make(http::errors::cancelled, QStringLiteral("cancelled")));
}

bool SignInError::isCancellation() const
{
    // An AuthError leaves other() null and so never counts as a cancellation.
    const Error* error = other();
    return error && http::errors::isCancellation(*error);
}

namespace AuthLog {
const QLoggingCategory& logger()
{
    return log::auth();
}
} // namespace AuthLog

} // namespace pinora
