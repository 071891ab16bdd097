/*
 * Chains two steps: requestCredential obtains Google tokens through the flow, and signIn trades
 * them for an identity-service session. Errors are translated on the way, so that callers see
 * either a cancellation or an AuthError.
 */
#include "GoogleAccountSignInService.h"

#include "HttpTypes.h"

namespace pinora {

QCoro::Task<Result<IdentityCredential, SignInError>> GoogleAccountSignInService::requestCredential()
{
    const std::optional<IdentityOptions>& options = m_services.identity.options();
    if (!options || !options->googleClientID || options->googleClientID->isEmpty())
        co_return SignInError(AuthError::notConfigured());
    // Handed over at every sign-in, so the flow uses the client the identity options name now. A
    // missing secret becomes an empty string.
    m_services.flow.setConfiguration(
        {*options->googleClientID, options->googleClientSecret.value_or(QString())});
    if (!m_services.hasWindow || !m_services.hasWindow())
        co_return SignInError(AuthError::invalidResponse());

    auto signIn = m_services.flow.signIn();
    Result<GoogleSignInResult> result = co_await signIn;
    if (!result) {
        const Error& error = result.error();
        // The code is compared together with the domain, since -5 means a cancellation only among
        // this flow's errors. The loopback flow's timeout arrives here the same way.
        if (error.domain == GoogleSignInErrors::domain &&
            error.code == GoogleSignInErrors::cancelled)
            co_return SignInError::cancelled();
        co_return SignInError(AuthError::rejected(error));
    }
    if (!result->idToken)
        co_return SignInError(AuthError::invalidResponse());
    co_return IdentityCredential::google(*result->idToken, result->accessToken);
}

QCoro::Task<std::optional<SignInError>> GoogleAccountSignInService::signIn()
{
    auto request = requestCredential();
    Result<IdentityCredential, SignInError> credential = co_await request;
    if (!credential)
        co_return credential.error();
    auto exchange = m_services.identity.signIn(*credential);
    const Status signedIn = co_await exchange;
    // Tested before the general case below, which would otherwise wrap a cancelled exchange as a
    // rejection.
    if (!signedIn && http::errors::isCancellation(signedIn.error()))
        co_return SignInError::cancelled();
    if (!signedIn)
        co_return SignInError(AuthError::rejected(signedIn.error()));
    co_return std::nullopt;
}

} // namespace pinora
