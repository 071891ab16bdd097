/*
 * Builds the account objects around one identity client, which both sign-in services and the store
 * work with and which token providers share ownership of. The order of use is construct,
 * configure, then start. Links coming back from the browser are offered to the Google service
 * first, then to the Apple one.
 */
#include "AccountServices.h"

#include "AppleWebSignInService.h"
#include "AuthStore.h"
#include "GoogleAccountSignInService.h"
#include "GoogleSignInFlow.h"
#include "HttpSession.h"
#include "IdentityServiceBootstrap.h"
#include "IdentityServiceClient.h"
#include "IdentityTokenAuth.h"
#include "KeychainSecretStore.h"
#include "Log.h"

#include <QGuiApplication>
#include <QWindow>

namespace pinora {

namespace {

QCoro::Task<void> restoreSession(IdentityServiceClient* identity)
{
    auto restoring = identity->restore();
    co_await restoring;
}

} // namespace

AccountServices::AccountServices(std::function<bool(const QUrl&)> openBrowser, QObject* parent)
    : QObject(parent), m_identity(std::make_unique<IdentityServiceClient>(
                           std::make_shared<KeychainSecretStore>(keychainService),
                           std::make_shared<http::Session>()))
{
    // Copied here and moved only into the Apple service below; moving it here would leave that
    // service an empty function.
    m_googleFlow = std::make_unique<LoopbackGoogleSignInFlow>(
        LoopbackGoogleSignInFlow::Endpoints::google(), openBrowser);
    m_google = std::make_unique<GoogleAccountSignInService>(GoogleAccountSignInService::Services{
        *m_googleFlow, *m_identity, [] { return !QGuiApplication::topLevelWindows().isEmpty(); }});
    IdentityServiceClient* identity = m_identity.get();
    m_apple = std::make_unique<AppleWebSignInService>(AppleWebSignInService::Services{
        *m_identity,
        [identity] {
            // Looked up at each call, because this constructor runs before configure has read the
            // options. Until they exist the Apple service gets an empty configuration.
            const auto& options = identity->options();
            if (!options)
                return AppleWebConfiguration{};
            return AppleWebConfiguration{options->appleWebClientID, options->appleWebRedirectURI};
        },
        std::move(openBrowser)});
    m_store = std::make_unique<AuthStore>(
        AuthStore::Services{*m_identity, *m_apple, *m_google, *m_googleFlow});
    // Which account, if any: never who it is.
    connect(m_store.get(), &AuthStore::userChanged, this, [this] {
        // Silent until the account is known, so an unanswered keychain is not logged as signed
        // out; the handler below logs that first answer.
        if (m_store->isAccountKnown())
            qCInfo(log::auth(), "account %s", m_store->isSignedIn() ? "signed in" : "signed out");
    });
    connect(m_store.get(), &AuthStore::isAccountKnownChanged, this, [this] {
        qCInfo(log::auth(), "account known: %s",
               m_store->isSignedIn() ? "signed in" : "signed out");
    });
}

// Defined here, where the types held by unique_ptr are complete; the header only forward-declares
// them.
AccountServices::~AccountServices() = default;

bool AccountServices::configure()
{
    return IdentityServiceBootstrap::configure(*m_identity);
}

void AccountServices::start()
{
    m_store->start();
    // Not awaited: start returns while the keychain may still be reading, and the dropped task
    // runs on. The store is started first, so it is already running when the session arrives.
    restoreSession(m_identity.get());
}

std::shared_ptr<AuthProviding> AccountServices::tokenAuth() const
{
    return std::make_shared<IdentityTokenAuth>(m_identity, true);
}

bool AccountServices::handleSignInLink(const QString& url)
{
    if (m_google->handleURL(QUrl(url)))
        return true;
    // A link recognised as an Apple callback can still give false, when handleCallback does not
    // take it.
    if (AppleWebSignInService::isAppleCallback(url))
        return m_apple->handleCallback(url);
    return false;
}

} // namespace pinora
