/*
 * Keeps one signed-in user in step with a remote identity service and the keychain. Sign-in and
 * refresh send through post, which turns an HTTP answer into tokens or an error; keepIDToken and
 * apply then bring memory up to date. Other calls can run whenever a coroutine here is suspended,
 * so restore, signIn and refresh note m_generation before waiting and afterwards check first that
 * the client still exists, then that the number is unchanged. Options have to be configured before
 * any of the three does its work.
 */
#include "IdentityServiceClient.h"

#include "HttpTypes.h"
#include "L10n.h"
#include "Log.h"
#include "NextSignal.h"

#include <QJsonObject>
#include <QPointer>

namespace pinora {

namespace {

constexpr int requestTimeoutMs = 30'000;
constexpr qint64 maxAnswerBytes = 1'048'576;

const QString signInPath = QStringLiteral("/v1/accounts/signIn");
const QString tokenPath = QStringLiteral("/v1/token");

// Keeps a path prefix of the endpoint without doubling the slash: an endpoint path of /id/ joined
// with /v1/token gives /id/v1/token, and an empty one gives /v1/token.
QUrl endpointURL(const QUrl& endpoint, const QString& path)
{
    QUrl url = endpoint;
    QString prefix = url.path();
    if (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

// The service's own code of a refusal, or the bare status when the body has none.
Error refusal(const http::Response& response)
{
    auto code = json::decode([&] {
        const json::Object body(json::parse(response.body), QString());
        return body.object(QStringLiteral("error")).string(QStringLiteral("code"));
    });
    // A 503 with an HTML page as its body becomes code 503 with the message http_503, which
    // description can still sort by number.
    return Error{IdentityErrors::domain, response.status,
                 code ? *code : QStringLiteral("http_%1").arg(response.status)};
}

// The service's own verdict that a refresh token is no longer good. Anything else (a
// throttled or timed-out request, a proxy's 403, a malformed request) says nothing about
// the session, which is kept and renewed later.
bool endsSession(const Error& error)
{
    static const QStringList sessionEndingCodes = {
        QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("INVALID_REFRESH_TOKEN"),
        QStringLiteral("USER_DISABLED"), QStringLiteral("USER_NOT_FOUND")};
    // The domain is tested because other layers number their errors differently, and the range
    // keeps out the client's own codes 1 to 4. A 401 with TOKEN_EXPIRED ends the session; a 401
    // with the message http_401, or a 503 with any message, does not.
    return error.domain == IdentityErrors::domain && error.code >= 400 && error.code <= 499 &&
           sessionEndingCodes.contains(error.message);
}

} // namespace

IdentityCredential IdentityCredential::apple(QString idToken, QString rawNonce,
                                             std::optional<PersonName> fullName)
{
    // Filled by position in the order of the struct's fields. Several of them are optional
    // strings, so reordering the fields could still compile and send a value under the wrong key.
    return {IdentityUser::appleProviderID, std::move(idToken), std::move(rawNonce),
            std::move(fullName), std::nullopt};
}

IdentityCredential IdentityCredential::google(QString idToken, QString accessToken)
{
    return {IdentityUser::googleProviderID, std::move(idToken), std::nullopt, std::nullopt,
            std::move(accessToken)};
}

Error IdentityErrors::make(qint64 code, const QString& message)
{
    return Error{domain, code, message};
}

QString IdentityErrors::description(const Error& error)
{
    const auto text = [](const char* key) { return l10n::text(QString::fromLatin1(key)); };
    // The domain is settled first, since the same number means different things in different
    // domains; the switch on codes below is valid for the identity domain only.
    if (error.domain == http::errors::domain)
        return text("login.error.network");
    if (error.domain == SecretStore::errorDomain)
        return text("login.error.keychain");
    if (error.domain != domain)
        return text("login.error.failed");
    switch (error.code) {
    case notConfigured:
        return text("login.error.notConfigured");
    case badAnswer:
        return text("login.error.invalidResponse");
    case userChanged:
        return text("login.error.interrupted");
    case noUser:
        return text("login.error.failed");
    }
    // Tested ahead of the status ranges, or a disabled account refused with 403 would get the
    // general text for refusals.
    if (error.message == QLatin1String("USER_DISABLED"))
        return text("login.error.accountDisabled");
    // 429 is picked out before the wider test for 400 and above, so throttling reads as an
    // unavailable service. A 404 goes on to the refusal text.
    if (error.code == 429 || error.code >= 500)
        return text("login.error.serviceUnavailable");
    if (error.code >= 400)
        return text("login.error.refused");
    return text("login.error.failed");
}

IdentityServiceClient::IdentityServiceClient(std::shared_ptr<SecretStore> secrets,
                                             std::shared_ptr<http::Session> session,
                                             QObject* parent)
    : QObject(parent), m_secrets(std::move(secrets)), m_session(std::move(session))
{
}

void IdentityServiceClient::configure(const IdentityOptions& options)
{
    if (!m_options)
        m_options = options;
}

void IdentityServiceClient::configureDefaultApp()
{
    // Tested before the file is opened, so a repeated call costs no disk access.
    if (m_options)
        return;
    if (const auto options = IdentityOptions::fromFile(IdentityOptions::defaultPath()))
        configure(*options);
}

std::optional<QString> IdentityServiceClient::currentUserID() const
{
    if (!m_user)
        return std::nullopt;
    return m_user->uid;
}

void IdentityServiceClient::apply(SignInState state, std::optional<IdentityUser> user)
{
    // Stands before the early return, so tokens are wiped even when state and user stay the same.
    // For signedIn the tokens are the caller's business and must be set before this call.
    if (state != SignInState::signedIn) {
        m_refreshToken.clear();
        m_idToken.clear();
    }
    if (m_state == state && m_user == user)
        return;
    m_state = state;
    m_user = std::move(user);
    // Emitted last, because directly connected slots run inside this call and must find state,
    // user and tokens in agreement.
    emit signInStateChanged();
}

void IdentityServiceClient::keepIDToken(const Tokens& tokens)
{
    m_idToken = tokens.idToken;
    m_refreshToken = tokens.refreshToken;
    // An expiresIn of 3600 sets renewal after 3,300 seconds. With 200 the difference is negative
    // and becomes zero, so the next idToken call refreshes at once. The lower bound also keeps out
    // -1, which QDeadlineTimer takes to mean never.
    m_idTokenRenewal.setRemainingTime(
        std::max<qint64>(0, tokens.expiresInSeconds * 1000 - renewalMarginMs));
}

QByteArray IdentityServiceClient::sessionSecret(const IdentityUser& user,
                                                const QString& refreshToken)
{
    // restore reads this same layout back, so renaming a key here makes entries already stored
    // unreadable. The ID token is left out; after a restart the first idToken call obtains one
    // with the refresh token.
    return json::serialize(QJsonObject{{QStringLiteral("user"), user.toJson()},
                                       {QStringLiteral("refreshToken"), refreshToken}});
}

QCoro::Task<IdentityServiceClient::SignInState> IdentityServiceClient::restore()
{
    if (!m_options)
        co_return m_state;
    // A QPointer turns null when the client is destroyed, which is how the code after the await
    // learns that members are out of reach.
    QPointer<IdentityServiceClient> self(this);
    const quint64 generation = m_generation;
    // The local copy keeps the store alive during the read even if the client goes away.
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    auto reading = secrets->read(sessionKey);
    const auto secret = co_await std::move(reading);
    // Has to come before the look at m_generation, which is itself a member.
    if (!self)
        co_return SignInState::unknown;
    if (m_generation != generation)
        co_return m_state;
    // The outer value says whether the read worked, the inner one whether an entry exists. A
    // failed read proves nothing about the session, while a missing entry means nobody is signed
    // in.
    if (!secret) {
        qCWarning(log::auth(), "keychain unavailable, sign-in state unknown: %s (%lld)",
                  qUtf8Printable(secret.error().domain),
                  static_cast<long long>(secret.error().code));
        // A user already known stays: the keychain may only have locked since.
        if (m_state != SignInState::signedIn)
            apply(SignInState::unknown, std::nullopt);
        co_return m_state;
    }
    if (!*secret) {
        apply(SignInState::signedOut, std::nullopt);
        co_return m_state;
    }
    auto stored = json::decode([&] {
        const json::Object object(json::parse(**secret), QString());
        const IdentityUser user = IdentityUser::read(object.object(QStringLiteral("user")));
        return std::make_pair(user, object.string(QStringLiteral("refreshToken")));
    });
    // An empty refresh token counts as unreadable: idToken would answer noUser for a user reported
    // as signed in.
    if (!stored || stored->second.isEmpty()) {
        // Kept in the keychain as it is: a later sign-in replaces it.
        qCWarning(log::auth(), "stored sign-in session unreadable");
        apply(SignInState::signedOut, std::nullopt);
        co_return m_state;
    }
    // Set before apply emits the change, since a slot may ask for an ID token straight away. With
    // m_idToken empty that request goes to the service.
    m_refreshToken = stored->second;
    m_idToken.clear();
    apply(SignInState::signedIn, stored->first);
    co_return m_state;
}

QCoro::Task<Result<IdentityServiceClient::Tokens>> IdentityServiceClient::post(QString path,
                                                                               QByteArray body)
{
    http::Request request;
    // m_options is used without a test: signIn and idToken make sure of it before they lead here,
    // and once set it is not reset.
    request.url = endpointURL(m_options->endpoint, path);
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"},
                       {"X-Api-Key", m_options->apiKey.toUtf8()}};
    request.body = std::move(body);
    request.timeoutMs = requestTimeoutMs;
    // The request carries the API key and a provider's or refresh token, which must not travel on
    // to another origin.
    request.redirects = http::Redirects::sameOrigin;
    request.reloadIgnoringCache = true;
    request.maxBodyBytes = maxAnswerBytes;
    // Held locally so that the session outlives the client if need be. After the await this
    // coroutine touches no member, and so needs no QPointer.
    const std::shared_ptr<http::Session> session = m_session;
    auto sending = session->send(std::move(request));
    auto response = co_await std::move(sending);
    if (!response)
        co_return response.error();
    // Path and status only; the body of a successful answer holds tokens.
    qCDebug(log::auth()) << "identity" << path << "answered" << response->status;
    if (!response->isSuccess())
        co_return refusal(*response);
    auto tokens = json::decode([&] {
        const json::Object object(json::parse(response->body), QString());
        Tokens out;
        out.user = IdentityUser::read(object.object(QStringLiteral("user")));
        out.idToken = object.string(QStringLiteral("idToken"));
        out.refreshToken = object.string(QStringLiteral("refreshToken"));
        out.expiresInSeconds = object.integer(QStringLiteral("expiresIn"));
        // An expiry of zero or less is refused along with empty tokens, so a caller gets a
        // complete set or an error, and keepIDToken is given positive seconds.
        if (out.idToken.isEmpty() || out.refreshToken.isEmpty() || out.expiresInSeconds <= 0)
            json::fail(json::DecodeError::Kind::dataCorrupted, QString(),
                       QStringLiteral("empty tokens"));
        return out;
    });
    if (!tokens)
        co_return IdentityErrors::make(IdentityErrors::badAnswer, tokens.error().description());
    co_return std::move(tokens).value();
}

QCoro::Task<Status> IdentityServiceClient::signIn(IdentityCredential credential)
{
    if (!m_options)
        co_return IdentityErrors::make(IdentityErrors::notConfigured,
                                       QStringLiteral("not configured"));
    QPointer<IdentityServiceClient> self(this);
    // Two counters are noted because they lead to different errors: a change of m_generation ends
    // in userChanged, a change of m_signInAbandonments in the cancellation error. When both have
    // moved, userChanged is reported.
    const quint64 generation = m_generation;
    const quint64 abandonments = m_signInAbandonments;
    json::ObjectWriter body;
    body.add(QStringLiteral("providerId"), credential.providerID)
        .add(QStringLiteral("idToken"), credential.idToken);
    // Values the provider did not supply are left out of the body, not sent empty. A credential
    // made by google() adds accessToken but no nonce or name.
    if (credential.rawNonce)
        body.add(QStringLiteral("rawNonce"), *credential.rawNonce);
    if (credential.accessToken)
        body.add(QStringLiteral("accessToken"), *credential.accessToken);
    if (credential.fullName && credential.fullName->givenName)
        body.add(QStringLiteral("givenName"), *credential.fullName->givenName);
    if (credential.fullName && credential.fullName->familyName)
        body.add(QStringLiteral("familyName"), *credential.fullName->familyName);
    auto posting = post(signInPath, body.bytes());
    auto tokens = co_await std::move(posting);
    // Neither this helper nor the next touches the client, so overtaken can be called after it is
    // gone.
    const auto overtaken = [&] {
        return IdentityErrors::make(IdentityErrors::userChanged,
                                    QStringLiteral("another sign-in or sign-out came first"));
    };
    const auto abandoned = [] {
        return http::errors::make(http::errors::cancelled, QStringLiteral("sign-in abandoned"));
    };
    // Say two sign-ins start at generation 5. The first to finish raises it to 6; the other, still
    // waiting for the service's answer, then finds 6 here and drops its tokens.
    if (!self || m_generation != generation)
        co_return overtaken();
    if (m_signInAbandonments != abandonments)
        co_return abandoned();
    // Looked at after the counters, so a sign-in that was overtaken or cancelled does not report a
    // network error in place of that.
    if (!tokens)
        co_return tokens.error();
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    // The keychain comes before memory: until the write has succeeded, state, user and tokens are
    // untouched, and a refused write leaves nothing to undo in them.
    auto writing = secrets->write(sessionKey, sessionSecret(tokens->user, tokens->refreshToken));
    const Status stored = co_await std::move(writing);
    // A sign-out issued during the write removed the entry after it: it wins.
    if (!self || m_generation != generation)
        co_return overtaken();
    if (m_signInAbandonments != abandonments) {
        // Queued behind the write, the removal takes the session out again.
        if (stored) {
            auto removing = secrets->remove(sessionKey);
            co_await std::move(removing);
        }
        co_return abandoned();
    }
    if (!stored)
        co_return stored.error();
    // Raised once the session is stored, with no await from here to the end. A restore still
    // reading or a refresh still waiting for its answer then finds a new number and drops its
    // result.
    ++m_generation;
    keepIDToken(*tokens);
    apply(SignInState::signedIn, tokens->user);
    co_return Status();
}

QCoro::Task<Status> IdentityServiceClient::signOut()
{
    QPointer<IdentityServiceClient> self(this);
    // Invalidated before the removal is queued: the keychain runs jobs in the order they
    // start, so a renewal or sign-in that wrote after this point would outlive the removal.
    ++m_generation;
    // A count instead of a flag, as two sign-outs can overlap; refresh holds back until the last
    // one has ended.
    ++m_signOutsRunning;
    const std::shared_ptr<SecretStore> secrets = m_secrets;
    auto removing = secrets->remove(sessionKey);
    const Status removed = co_await std::move(removing);
    if (!self)
        co_return removed;
    // Lowered before the outcome is examined, or a refused removal would block refreshes from then
    // on.
    --m_signOutsRunning;
    if (!removed)
        co_return removed;
    // The second increase catches work begun during the removal. From generation 5 the first
    // increase gives 6; a sign-in that starts now and is still waiting for its answer has noted 6,
    // and the 7 set here makes it drop its result.
    ++m_generation;
    apply(SignInState::signedOut, std::nullopt);
    co_return Status();
}

QCoro::Task<Result<QString>> IdentityServiceClient::idToken(bool forceRefresh)
{
    if (!m_options)
        co_return IdentityErrors::make(IdentityErrors::notConfigured,
                                       QStringLiteral("not configured"));
    // refresh dereferences m_user without a test of its own and relies on this one.
    if (!m_user || m_refreshToken.isEmpty())
        co_return IdentityErrors::make(IdentityErrors::noUser, QStringLiteral("nobody signed in"));
    if (!forceRefresh && !m_idToken.isEmpty() && !m_idTokenRenewal.hasExpired())
        co_return QString(m_idToken);
    QPointer<IdentityServiceClient> self(this);
    // One refresh at a time: a service that rotates refresh tokens refuses the second of
    // two sent with the same one, which would end a perfectly good session.
    if (m_refreshing) {
        http::NextSignal otherRefresh(this, &IdentityServiceClient::refreshFinished);
        co_await otherRefresh;
        if (!self)
            co_return IdentityErrors::make(IdentityErrors::userChanged,
                                           QStringLiteral("client gone"));
        // A caller that joined takes over the running refresh's outcome, success or error. This
        // holds for forceRefresh too: it sends no second request.
        if (m_lastRefresh)
            co_return *m_lastRefresh;
        co_return m_lastRefresh.error();
    }
    // Set before the call, because a QCoro task starts running at once and not at the co_await.
    m_refreshing = true;
    auto refreshing = refresh();
    Result<QString> token = co_await std::move(refreshing);
    if (!self)
        co_return token;
    // Flag and outcome are settled before the signal: waiting callers resume on it and read
    // m_lastRefresh, and a call made from then on may start a new refresh.
    m_refreshing = false;
    m_lastRefresh = token;
    emit refreshFinished();
    co_return token;
}

QCoro::Task<Result<QString>> IdentityServiceClient::refresh()
{
    QPointer<IdentityServiceClient> self(this);
    const quint64 generation = m_generation;
    // Copied before the await, to compare the answer with the user the request was sent for.
    const QString userID = m_user->uid;
    auto posting =
        post(tokenPath,
             json::ObjectWriter().add(QStringLiteral("refreshToken"), m_refreshToken).bytes());
    auto tokens = co_await std::move(posting);
    // A renewal begun while a sign-out runs would queue its write behind the removal.
    if (!self || m_generation != generation || m_signOutsRunning > 0)
        co_return IdentityErrors::make(IdentityErrors::userChanged,
                                       QStringLiteral("signed out during the refresh"));
    if (!tokens) {
        // Tokens and user stay as they are, so a later call can try again with the same refresh
        // token.
        if (!endsSession(tokens.error()))
            co_return tokens.error();
        // The service has ended this session (revoked, expired, account disabled).
        qCWarning(log::auth(), "identity session ended by the service: %s",
                  qUtf8Printable(tokens.error().message));
        const Error ended = tokens.error();
        auto signingOut = signOut();
        co_await std::move(signingOut);
        // The caller is given the service's verdict, whatever became of the sign-out. It is a
        // local copy and stays valid if the client was destroyed meanwhile.
        co_return ended;
    }
    // Comes before any member is changed, so another account's tokens never replace those of the
    // current user.
    if (tokens->user.uid != userID)
        co_return IdentityErrors::make(IdentityErrors::badAnswer,
                                       QStringLiteral("refresh answered for another user"));
    // Must be worked out before keepIDToken overwrites m_refreshToken; afterwards the two would be
    // equal and a rotated token would never reach the keychain.
    const bool rotated = tokens->refreshToken != m_refreshToken;
    keepIDToken(*tokens);
    apply(SignInState::signedIn, tokens->user);
    // A changed token has to be stored, or the next start would restore one the service may
    // already refuse.
    if (rotated) {
        const std::shared_ptr<SecretStore> secrets = m_secrets;
        auto writing =
            secrets->write(sessionKey, sessionSecret(tokens->user, tokens->refreshToken));
        const Status stored = co_await std::move(writing);
        // Logged without failing the call, since the new tokens are already in use in memory.
        if (!stored)
            qCWarning(log::auth(), "renewed session not kept in the keychain: %s (%lld)",
                      qUtf8Printable(stored.error().domain),
                      static_cast<long long>(stored.error().code));
    }
    co_return QString(tokens->idToken);
}

} // namespace pinora
