#pragma once

#include "Error.h"
#include "Result.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pinora {

// What a Google sign-in yields: the user's ID token (absent when the provider sent none)
// and access token.
struct GoogleSignInResult {
    std::optional<QString> idToken;
    QString accessToken;
};

// Failures of the Google sign-in flow travel as pinora::Error in this domain.
namespace GoogleSignInErrors {
inline const QString domain = QStringLiteral("google.signin");
// The user turned the request down in the provider's page, cancelled it here, or left it
// waiting until it ran out.
inline constexpr qint64 cancelled = -5;
// The provider refused the request or the exchange of its code.
inline constexpr qint64 refused = 1;
// The provider's answer was not what OAuth promises.
inline constexpr qint64 badAnswer = 2;
// No loopback port could be opened for the provider's redirect.
inline constexpr qint64 cannotListen = 3;
// The browser could not be opened.
inline constexpr qint64 noBrowser = 4;
Error make(qint64 code, const QString& message);
} // namespace GoogleSignInErrors

// The Google-account sign-in as the account code uses it: one process-wide flow that is
// configured with a client, signs in, and forgets its user again.
class GoogleSignInFlow {
public:
    struct Configuration {
        QString clientID;
        // An installed application's client secret is public; it still only comes from
        // the identity options, never from code.
        QString clientSecret;
    };

    virtual ~GoogleSignInFlow() = default;

    // The next sign-in uses this client.
    virtual void setConfiguration(Configuration configuration) = 0;
    // Ends once with the tokens or an error. A sign-in started while another waits ends
    // the waiting one as cancelled.
    virtual QCoro::Task<Result<GoogleSignInResult>> signIn() = 0;
    // Ends a waiting sign-in as cancelled; nothing when none waits.
    virtual void cancel() = 0;
    // Whether the URL was the answer of this flow's web sign-in.
    virtual bool handleURL(const QUrl& url) = 0;
    // Forgets the signed-in Google user.
    virtual void signOut() = 0;
};

// The flow on the desktop: OAuth 2's authorization-code grant in the system browser, the
// answer on a loopback redirect to a port opened for this sign-in only, PKCE (S256) so an
// intercepted code is worthless to anyone else, and the `state` checked on the way back.
// A sign-in that gets no answer ends by itself after `timeout`.
//
// GUI thread only. Tokens are kept in memory for the caller and never logged.
class LoopbackGoogleSignInFlow final : public QObject, public GoogleSignInFlow {
    Q_OBJECT

public:
    struct Endpoints {
        QUrl authorization;
        QUrl token;
        static Endpoints google();
    };

    static constexpr std::chrono::milliseconds defaultTimeout = std::chrono::minutes(10);

    // `openBrowser` shows the authorization page and says whether it could.
    LoopbackGoogleSignInFlow(Endpoints endpoints, std::function<bool(const QUrl&)> openBrowser,
                             std::chrono::milliseconds timeout = defaultTimeout,
                             QObject* parent = nullptr);
    ~LoopbackGoogleSignInFlow() override;

    void setConfiguration(Configuration configuration) override;
    QCoro::Task<Result<GoogleSignInResult>> signIn() override;
    void cancel() override;
    // The answer arrives on the loopback port, never as a URL opened in the program.
    bool handleURL(const QUrl&) override { return false; }
    void signOut() override;

    bool isWaiting() const { return m_attempt != nullptr; }

private:
    struct Attempt;

    void finish(Result<GoogleSignInResult> outcome);

    Endpoints m_endpoints;
    std::function<bool(const QUrl&)> m_openBrowser;
    std::chrono::milliseconds m_timeout;
    std::optional<Configuration> m_configuration;
    std::shared_ptr<Attempt> m_attempt;
};

} // namespace pinora
