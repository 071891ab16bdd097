#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace pinora {

class AppleWebSignInService;
class AuthProviding;
class AuthStore;
class GoogleAccountSignInService;
class IdentityServiceClient;
class LoopbackGoogleSignInFlow;

// The account side of the program, made once at start-up: the identity client over the
// desktop keychain, both sign-in flows in the system browser, and the account store.
// Account features stay off unless the identity options file is there.
//
// GUI thread only.
class AccountServices final : public QObject {
    Q_OBJECT
public:
    // The keychain entry's service name.
    static inline const QString keychainService = QStringLiteral("com.brackwell.Pinora");

    // `openBrowser` shows a page in the user's browser and says whether it could.
    explicit AccountServices(std::function<bool(const QUrl&)> openBrowser,
                             QObject* parent = nullptr);
    ~AccountServices() override;

    // Configures the identity client from its options file; true when account features
    // are on from now on.
    bool configure();
    // Starts the account store and reads the session kept in the keychain. Only after
    // `configure` said yes.
    void start();

    AuthStore& store() const { return *m_store; }
    IdentityServiceClient& identity() const { return *m_identity; }
    // The backend's bearer tokens for the sync engine: refused while the local data
    // belongs to another account.
    std::shared_ptr<AuthProviding> tokenAuth() const;

    // A link that reached the running program: true when a sign-in flow took it.
    bool handleSignInLink(const QString& url);

private:
    std::shared_ptr<IdentityServiceClient> m_identity;
    std::unique_ptr<LoopbackGoogleSignInFlow> m_googleFlow;
    std::unique_ptr<GoogleAccountSignInService> m_google;
    std::unique_ptr<AppleWebSignInService> m_apple;
    std::unique_ptr<AuthStore> m_store;
};

} // namespace pinora
