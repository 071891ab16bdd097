#pragma once

#include "AppleWebAuthorization.h"
#include "HttpSession.h"
#include "IdentityClient.h"
#include "IdentityOptions.h"
#include "IdentityUser.h"
#include "SecretStore.h"

#include <QDeadlineTimer>
#include <QObject>

#include <memory>
#include <optional>

namespace pinora {

// A provider's proof of the user, to be exchanged for an identity-service session.
struct IdentityCredential {
    QString providerID;
    QString idToken;
    // Apple: the raw nonce whose hash the ID token carries, and the name Apple hands
    // over on the first sign-in only.
    std::optional<QString> rawNonce;
    std::optional<PersonName> fullName;
    // Google: the access token beside the ID token.
    std::optional<QString> accessToken;

    static IdentityCredential apple(QString idToken, QString rawNonce,
                                    std::optional<PersonName> fullName);
    static IdentityCredential google(QString idToken, QString accessToken);
};

// Failures of the identity service travel as pinora::Error in this domain: a refusal by
// the service carries its HTTP status as the code and the service's error code as the
// message; the codes below are the client's own.
namespace IdentityErrors {
inline const QString domain = QStringLiteral("identity");
inline constexpr qint64 notConfigured = 1;
inline constexpr qint64 noUser = 2;
// An answer that is not what the service promises.
inline constexpr qint64 badAnswer = 3;
// The user changed (signed out, or someone else signed in) while the call ran.
inline constexpr qint64 userChanged = 4;
Error make(qint64 code, const QString& message);
// What a person is told of a failed sign-in with the service, in their language: never the
// service's code or an HTTP status. Also for the network and keychain failures that reach
// the caller through the client.
QString description(const Error& error);
} // namespace IdentityErrors

// Our client of the hosted identity service, over its small REST interface:
//   POST <endpoint>/v1/accounts/signIn   {"providerId","idToken",["rawNonce"],
//                                         ["accessToken"],["givenName"],["familyName"]}
//   POST <endpoint>/v1/token             {"refreshToken"}
// both with the header "X-Api-Key", both answering
//   {"user":{…},"idToken":"…","refreshToken":"…","expiresIn":<seconds>}
// and refusals as {"error":{"code":"…"}}.
//
// The session (user record and refresh token) lives only in the keychain; ID tokens
// only in memory. Until the keychain has answered at start, and whenever it cannot be
// read, the state is `unknown`: the user is not known to be signed out, and nothing is
// removed. Lives on the GUI thread.
class IdentityServiceClient : public QObject, public IdentityClient {
    Q_OBJECT
public:
    enum class SignInState { unknown, signedOut, signedIn };

    // The keychain entry of the session.
    static inline const QString sessionKey = QStringLiteral("identity.session");
    // An ID token is renewed this long before it runs out.
    static inline constexpr qint64 renewalMarginMs = 300'000;

    IdentityServiceClient(std::shared_ptr<SecretStore> secrets,
                          std::shared_ptr<http::Session> session, QObject* parent = nullptr);

    // Once configured the client stays configured; a second call changes nothing.
    void configure(const IdentityOptions& options);
    const std::optional<IdentityOptions>& options() const { return m_options; }

    SignInState state() const { return m_state; }
    const std::optional<IdentityUser>& currentUser() const { return m_user; }

    // Reads the session from the keychain and gives the state it leaves. Unconfigured:
    // nothing happens. A sign-in or sign-out made while the keychain is being read wins
    // over what the read finds.
    QCoro::Task<SignInState> restore();

    // Exchanges a provider credential for a session and keeps it in the keychain. A
    // session the keychain refuses is no sign-in: the error is returned and nothing changes.
    QCoro::Task<Status> signIn(IdentityCredential credential);

    // Drops every sign-in under way, as the user cancelled it: none of them writes the
    // keychain from now on (one caught in its keychain write has the entry removed again)
    // or signs anybody in, and each ends with the standard cancellation error.
    void abandonSignIns() { ++m_signInAbandonments; }

    // Forgets the session, in the keychain first: when the keychain refuses, the user
    // stays signed in and the error is returned. Renewals and sign-ins under way when it
    // starts drop their result and never write the keychain again.
    QCoro::Task<Status> signOut();

    // IdentityClient
    bool hasDefaultApp() const override { return m_options.has_value(); }
    // Every process of the user reaches the same keychain already.
    Status useUserAccessGroup(const QString&) override { return {}; }
    void configureDefaultApp() override;
    std::optional<QString> currentUserID() const override;
    // The cached token unless it is about to run out or `forceRefresh`; a refresh token the
    // service refuses as expired, revoked or of a disabled or unknown user ends the session
    // (signed out), any other failure leaves it as it is.
    QCoro::Task<Result<QString>> idToken(bool forceRefresh) override;

signals:
    // The state or the user changed; read them from the client.
    void signInStateChanged();
    // A refresh of the ID token ended; callers that joined it read its outcome.
    void refreshFinished();

private:
    struct Tokens {
        IdentityUser user;
        QString idToken;
        QString refreshToken;
        qint64 expiresInSeconds = 0;
    };

    QCoro::Task<Result<QString>> refresh();
    QCoro::Task<Result<Tokens>> post(QString path, QByteArray body);
    void apply(SignInState state, std::optional<IdentityUser> user);
    void keepIDToken(const Tokens& tokens);
    static QByteArray sessionSecret(const IdentityUser& user, const QString& refreshToken);

    std::shared_ptr<SecretStore> m_secrets;
    std::shared_ptr<http::Session> m_session;
    std::optional<IdentityOptions> m_options;
    SignInState m_state = SignInState::unknown;
    std::optional<IdentityUser> m_user;
    QString m_refreshToken;
    QString m_idToken;
    QDeadlineTimer m_idTokenRenewal;
    bool m_refreshing = false;
    Result<QString> m_lastRefresh = QString();
    // Bumped when a sign-in or sign-out takes effect, so that work begun before one
    // (a keychain read at start, a renewal, another sign-in) drops its result afterwards.
    quint64 m_generation = 0;
    int m_signOutsRunning = 0;
    quint64 m_signInAbandonments = 0;
};

} // namespace pinora
