/*
 * Obtains Google tokens through the system browser and a temporary HTTP listener on this machine.
 * signIn creates an Attempt, wires Qt's OAuth objects to it, starts the grant and suspends until
 * an outcome exists. Every ending, whether tokens, refusal, timeout or cancel, passes through
 * finish, which empties m_attempt, stores the outcome and wakes the coroutine. Several signals may
 * report the same ending; the first one counts, because later ones no longer find their attempt in
 * m_attempt.
 */
#include "GoogleSignInFlow.h"

#include "SuspendedWaiters.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

namespace pinora {

Error GoogleSignInErrors::make(qint64 code, const QString& message)
{
    return Error{domain, code, message};
}

namespace {

// The URL alphabet replaces "+" and "/" with "-" and "_", and the padding is dropped: the bytes FB
// FF give "-_8" instead of "+/8=". The result can stand in a query unescaped.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Draws from the operating system's generator, since these values must not be predictable. 32
// bytes are 256 bits, at 6 bits a character 43 characters, which is the shortest code verifier
// PKCE permits.
QString randomText(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return base64Url(data);
}

} // namespace

// The state of one sign-in, shared by m_attempt and the waiting coroutine, so it outlives its
// removal from m_attempt. State and verifier are drawn anew for each attempt, so an answer to an
// earlier one does not match.
struct LoopbackGoogleSignInFlow::Attempt {
    // Parent of everything the attempt opened: the loopback port, its requests, its timer.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    QString state = randomText(32);
    QString codeVerifier = randomText(32);
    std::optional<Result<GoogleSignInResult>> outcome;
    SuspendedWaiters waiters;
};

LoopbackGoogleSignInFlow::Endpoints LoopbackGoogleSignInFlow::Endpoints::google()
{
    return {QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth")),
            QUrl(QStringLiteral("https://oauth2.googleapis.com/token"))};
}

LoopbackGoogleSignInFlow::LoopbackGoogleSignInFlow(Endpoints endpoints,
                                                   std::function<bool(const QUrl&)> openBrowser,
                                                   std::chrono::milliseconds timeout,
                                                   QObject* parent)
    : QObject(parent), m_endpoints(std::move(endpoints)), m_openBrowser(std::move(openBrowser)),
      m_timeout(timeout)
{
}

LoopbackGoogleSignInFlow::~LoopbackGoogleSignInFlow()
{
    // A caller still waiting gets a cancellation instead of staying suspended.
    cancel();
}

void LoopbackGoogleSignInFlow::setConfiguration(Configuration configuration)
{
    // Read when a sign-in starts and copied into its OAuth object, so a change made during a wait
    // affects only the next one.
    m_configuration = std::move(configuration);
}

void LoopbackGoogleSignInFlow::cancel()
{
    finish(GoogleSignInErrors::make(GoogleSignInErrors::cancelled, QStringLiteral("cancelled")));
}

void LoopbackGoogleSignInFlow::signOut()
{
    // Nothing of the Google user outlives a sign-in: the tokens went to the caller.
    cancel();
}

void LoopbackGoogleSignInFlow::finish(Result<GoogleSignInResult> outcome)
{
    // Emptied first, so that a further report arriving during the wake-up finds no attempt and
    // returns.
    std::shared_ptr<Attempt> attempt = std::exchange(m_attempt, nullptr);
    if (!attempt)
        return;
    // Stored before the waiters resume, as signIn reads it straight away. The owner is then
    // released from its unique_ptr, so that the attempt's destructor does not delete it as well.
    attempt->outcome = std::move(outcome);
    // Often called from inside one of the owner's children.
    attempt->owner.release()->deleteLater();
    attempt->waiters.resumeAll();
}

QCoro::Task<Result<GoogleSignInResult>> LoopbackGoogleSignInFlow::signIn()
{
    // A sign-in left waiting must never block the next one.
    cancel();
    if (!m_configuration || m_configuration->clientID.isEmpty())
        co_return GoogleSignInErrors::make(GoogleSignInErrors::refused,
                                           QStringLiteral("no client configured"));

    auto attempt = std::make_shared<Attempt>();
    m_attempt = attempt;
    QObject* owner = attempt->owner.get();
    const QPointer<LoopbackGoogleSignInFlow> self(this);
    const std::weak_ptr<Attempt> weak = attempt;
    // Holds the attempt weakly, so that a connection or timer does not keep it alive, and acts
    // only while it is the current one. A late signal from a replaced attempt therefore cannot end
    // its successor.
    const auto end = [self, weak](Result<GoogleSignInResult> outcome) {
        const std::shared_ptr<Attempt> current = weak.lock();
        if (self && current && self->m_attempt == current)
            self->finish(std::move(outcome));
    };
    const auto fail = [end](qint64 code, const QString& message) {
        end(GoogleSignInErrors::make(code, message));
    };

    // Port 0 lets the system pick a free port, and binding to the local host keeps the listener
    // off the network.
    auto* handler =
        new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, owner);
    if (!handler->isListening()) {
        // This sets the outcome but does not return; the wait at the end sees it and passes
        // straight on to the result.
        fail(GoogleSignInErrors::cannotListen, QStringLiteral("no loopback port"));
    } else {
        // Seen before the flow acts on it: an answer without our state is somebody else's,
        // and must neither sign in nor end this sign-in.
        auto stateMatches = std::make_shared<bool>(false);
        // Connected before the flow receives the handler, because slots run in connection order
        // and the error slot below relies on stateMatches. An answer with the right state but
        // neither code nor error would otherwise leave the sign-in waiting until the timeout; one
        // with an error is left to that slot.
        connect(handler, &QAbstractOAuthReplyHandler::callbackReceived, owner,
                [attempt = attempt.get(), stateMatches, fail](const QVariantMap& values) {
                    *stateMatches =
                        values.value(QStringLiteral("state")).toString() == attempt->state;
                    if (*stateMatches && !values.contains(QStringLiteral("code")) &&
                        !values.contains(QStringLiteral("error")))
                        fail(GoogleSignInErrors::badAnswer, QStringLiteral("no code"));
                });

        // Used by this attempt alone, so its finished signal reports no other requests.
        auto* network = new QNetworkAccessManager(owner);
        auto* flow = new QOAuth2AuthorizationCodeFlow(network, owner);
        flow->setReplyHandler(handler);
        flow->setAuthorizationUrl(m_endpoints.authorization);
        flow->setAccessTokenUrl(m_endpoints.token);
        flow->setClientIdentifier(m_configuration->clientID);
        flow->setClientIdentifierSharedKey(m_configuration->clientSecret);
        flow->setScope(QStringLiteral("openid email profile"));
        flow->setState(attempt->state);
        // The challenge is the SHA-256 of the verifier's text, not of the random bytes behind it.
        // The verifier is pure ASCII, so toLatin1 loses nothing.
        const QString challenge = base64Url(
            QCryptographicHash::hash(attempt->codeVerifier.toLatin1(), QCryptographicHash::Sha256));
        // The authorization page gets only the challenge; the verifier follows with the token
        // request, where the server hashes it and compares. Sending it earlier would defeat the
        // protection of the code.
        flow->setModifyParametersFunction(
            [verifier = attempt->codeVerifier, challenge](QAbstractOAuth::Stage stage,
                                                          QMultiMap<QString, QVariant>* values) {
                if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                    values->insert(QStringLiteral("code_challenge"), challenge);
                    values->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                    values->insert(QStringLiteral("code_verifier"), verifier);
                }
            });

        connect(flow, &QAbstractOAuth::authorizeWithBrowser, owner, [self, fail](const QUrl& url) {
            if (!self || !self->m_openBrowser || !self->m_openBrowser(url))
                fail(GoogleSignInErrors::noBrowser, QStringLiteral("no browser"));
        });
        connect(flow, &QAbstractOAuth2::error, owner,
                [stateMatches, fail](const QString& error, const QString&, const QUrl&) {
                    // An error that came without this attempt's state must not end the wait.
                    if (!*stateMatches)
                        return;
                    // Refusing on Google's page counts as the user's cancellation; other errors,
                    // such as "invalid_scope", are refusals with that text as the message.
                    if (error == QLatin1String("access_denied"))
                        fail(GoogleSignInErrors::cancelled, error);
                    else
                        fail(GoogleSignInErrors::refused, error);
                });
        // The flow says nothing when the code exchange fails; its replies do.
        connect(network, &QNetworkAccessManager::finished, owner, [fail](QNetworkReply* reply) {
            // An HTTP 400 gives "code exchange failed (400)". Without any HTTP response the
            // attribute is empty and the number is 0.
            if (reply->error() != QNetworkReply::NoError)
                fail(GoogleSignInErrors::refused,
                     QStringLiteral("code exchange failed (%1)")
                         .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
        });
        connect(flow, &QAbstractOAuth::granted, owner, [flow, end, fail] {
            const QString accessToken = flow->token();
            if (accessToken.isEmpty())
                return fail(GoogleSignInErrors::badAnswer, QStringLiteral("no access token"));
            const QVariant idToken = flow->extraTokens().value(QStringLiteral("id_token"));
            GoogleSignInResult result{std::nullopt, accessToken};
            // A missing or empty ID token is not a failure here: the result carries the access
            // token alone, and the caller decides whether that is enough.
            if (idToken.typeId() == QMetaType::QString && !idToken.toString().isEmpty())
                result.idToken = idToken.toString();
            end(std::move(result));
        });
        QTimer::singleShot(m_timeout, owner, [fail] {
            fail(GoogleSignInErrors::cancelled, QStringLiteral("timed out"));
        });
        // Comes after all connections, since signals such as authorizeWithBrowser can fire inside
        // this call. finish may thus run before grant returns, and the deferred deletion of the
        // owner keeps the flow object alive until then.
        flow->grant();
    }

    // False when the attempt has already ended, because resumeAll will not run again for it.
    auto ended = attempt->waiters.until(!attempt->outcome.has_value());
    co_await ended;
    // Only the local attempt is touched after the wait, so this also works when the flow object
    // was destroyed meanwhile.
    co_return std::move(*attempt->outcome);
}

} // namespace pinora
