#pragma once

#include "AccountTypes.h"
#include "GoogleSignInFlow.h"
#include "IdentityServiceClient.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>

namespace pinora {

// Signs a user in with a Google account: runs the Google flow with the client the identity
// options name, and exchanges its tokens for an identity-service session. The account
// store learns the new user from the identity client, not from here.
//
// GUI thread only. Nothing here stops two sign-ins at once; the login screen does.
class GoogleAccountSignInService {
public:
    struct Services {
        GoogleSignInFlow& flow;
        IdentityServiceClient& identity;
        // Whether the program shows a window for the sign-in to belong to.
        std::function<bool()> hasWindow;
    };

    explicit GoogleAccountSignInService(Services services) : m_services(std::move(services)) {}

    // The whole sign-in: nothing once signed in, else why not. Failures of the identity
    // service come wrapped as AuthError::rejected; the user's cancellation is
    // SignInError::cancelled().
    QCoro::Task<std::optional<SignInError>> signIn();

    // The flow's tokens as the identity service's Google credential.
    QCoro::Task<Result<IdentityCredential, SignInError>> requestCredential();

    // Whether the URL was the answer of the flow's web sign-in; the program's own links
    // never are.
    bool handleURL(const QUrl& url) { return m_services.flow.handleURL(url); }

    // Ends a waiting sign-in as cancelled.
    void cancel() { m_services.flow.cancel(); }

private:
    Services m_services;
};

} // namespace pinora
