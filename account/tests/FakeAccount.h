#pragma once

#include "AppleWebSignInService.h"
#include "AuthStore.h"
#include "AwaitTask.h"
#include "FakeIdentityServer.h"
#include "GoogleAccountSignInService.h"
#include "GoogleSignInFlow.h"
#include "HttpSession.h"
#include "IdentityServiceClient.h"
#include "MemorySecretStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace pinora::testing {

// The program's account side over a fake identity server: the identity client, both
// sign-in services (never used here) and the account store following them. Signs in and
// out through the identity service, so the store changes its user as it does in the
// program.
class FakeAccount {
public:
    // Starts the server and the store: the account is known and nobody is signed in.
    bool start()
    {
        if (!server.start())
            return false;
        identity.configure(IdentityOptions{server.endpoint(), FakeIdentityServer::apiKey,
                                           std::nullopt, std::nullopt});
        store.start();
        auto restoring = identity.restore();
        await(std::move(restoring));
        return store.isAccountKnown() && !store.isSignedIn();
    }

    // Signs in as `uid`, with `email` when given.
    bool signIn(const QString& uid = QStringLiteral("user-1"),
                const std::optional<QString>& email = std::nullopt)
    {
        QJsonObject record{
            {QStringLiteral("uid"), uid},
            {QStringLiteral("providers"),
             QJsonArray{QJsonObject{{QStringLiteral("providerId"), QStringLiteral("apple.com")},
                                    {QStringLiteral("uid"), QStringLiteral("a-") + uid}}}},
        };
        if (email)
            record.insert(QStringLiteral("email"), *email);
        const QString token = QStringLiteral("apple-token-%1").arg(++m_accounts);
        server.addAccount(IdentityUser::appleProviderID, token, record);
        const auto signedIn = await(identity.signIn(
            IdentityCredential::apple(token, QStringLiteral("nonce"), std::nullopt)));
        return signedIn.ok() && store.user() && store.user()->uid == uid;
    }

    bool signOut() { return !await(store.signOut()) && !store.isSignedIn(); }

    FakeIdentityServer server;
    IdentityServiceClient identity{std::make_shared<MemorySecretStore>(),
                                   std::make_shared<http::Session>()};
    LoopbackGoogleSignInFlow googleFlow{LoopbackGoogleSignInFlow::Endpoints::google(),
                                        [](const QUrl&) { return false; }};
    GoogleAccountSignInService google{{googleFlow, identity, [] { return false; }}};
    AppleWebSignInService apple{
        {identity, [] { return AppleWebConfiguration{}; }, [](const QUrl&) { return false; }}};
    AuthStore store{{identity, apple, google, googleFlow}};

private:
    int m_accounts = 0;
};

} // namespace pinora::testing
