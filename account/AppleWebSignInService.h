#pragma once

#include "AccountTypes.h"
#include "AppleWebAuthorization.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class IdentityServiceClient;

// What the program was registered with for Apple's web flow: the client identifier and
// the https redirect endpoint that sends the browser on to "pinora://auth/apple".
struct AppleWebConfiguration {
    std::optional<QString> clientID;
    std::optional<QString> redirectURI;
};

// Signs a user in with their Apple account in the system browser. The authorize page
// answers through the web redirect endpoint, which hands "pinora://auth/apple#…" to the
// desktop; a second start of the program brings it over the session bus to the running
// instance, which passes it to `handleCallback`. The callback's ID token and the attempt's
// raw nonce then become an identity-service session; the account store learns the user
// from the identity client, not from here.
//
// The browser never says that it was closed, so a waiting sign-in ends on `cancel`, on a
// new sign-in, or by itself after `timeout`, each as the standard cancellation. GUI thread
// only.
class AppleWebSignInService final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::minutes(10);

    struct Services {
        IdentityServiceClient& identity;
        // Read at every sign-in.
        std::function<AppleWebConfiguration()> configuration;
        // Shows the authorize page; false when no browser could be started.
        std::function<bool(const QUrl&)> openBrowser;
        QUrl authorizeEndpoint = AppleWebAuthorization::defaultAuthorizeEndpoint();
        std::chrono::milliseconds timeout = defaultTimeout;
    };

    explicit AppleWebSignInService(Services services, QObject* parent = nullptr);
    ~AppleWebSignInService() override;

    // The whole sign-in: nothing once the identity service has the user, else why not.
    // Configuration faults are AuthError::notConfigured; a browser that cannot be started,
    // or a callback that fails its checks, AuthError::invalidResponse; the identity
    // service's own refusal passes through unchanged.
    QCoro::Task<std::optional<SignInError>> signIn();

    // A "pinora://auth/apple" link that reached the running program. Taken (true) only
    // while a sign-in waits and only when it carries that sign-in's state; it then ends the
    // wait, so a second delivery of the same link finds nothing waiting. Anything else is
    // dropped with a log line that names no part of the link.
    bool handleCallback(const QString& url);

    // Ends a waiting sign-in as cancelled; nothing when none waits.
    void cancel();

    bool isWaiting() const { return m_attempt != nullptr; }

    // Whether the link is a Sign in with Apple callback at all (scheme, host and path).
    static bool isAppleCallback(const QString& url);

signals:
    void waitingChanged();

private:
    struct Attempt;

    std::optional<SignInError> checkedConfiguration(QString* clientID, QUrl* redirect) const;
    void finish(pinora::Result<QString, SignInError> outcome);

    Services m_services;
    std::shared_ptr<Attempt> m_attempt;
};

} // namespace pinora
