/*
 * Answers sign-in, token renewal and an authorization-code exchange over plain HTTP, with all
 * state kept in memory. Bytes from a socket gather in a buffer until takeRequest() yields a whole
 * request, which is recorded, announced, routed to an answer, and then written at once, after a
 * delay, or on release. Sign-in and renewal both end in session(), which issues a numbered token
 * pair; the map of live refresh tokens links one renewal to the next. Accounts, codes and failures
 * have to be registered before the request that needs them is routed.
 */
#include "FakeIdentityServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace pinora::testing {

namespace {

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray identityRefusal(const QString& code)
{
    return compactJson(
        QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), code}}}});
}

FakeIdentityServer::FakeIdentityServer(QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeIdentityServer::onConnection);
}

FakeIdentityServer::~FakeIdentityServer() = default;

bool FakeIdentityServer::start()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

// The port is chosen when listening starts, so the address is usable only after start() has
// succeeded.
QUrl FakeIdentityServer::endpoint() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

void FakeIdentityServer::addAccount(const QString& providerID, const QString& providerToken,
                                    const QJsonObject& user)
{
    const QString uid = user.value(QStringLiteral("uid")).toString();
    // The newline keeps the two parts apart: without it "a" + "bc" and "ab" + "c" would be the
    // same key. Several credentials may lead to one uid, whose profile is the one added last.
    m_credentials.insert(providerID + QLatin1Char('\n') + providerToken, uid);
    m_users.insert(uid, user);
}

void FakeIdentityServer::revokeSessions(const QString& uid)
{
    // erase() already returns the next entry, so the iterator advances by hand only when the entry
    // is kept.
    for (auto it = m_refreshTokens.begin(); it != m_refreshTokens.end();) {
        if (it.value() == uid)
            it = m_refreshTokens.erase(it);
        else
            ++it;
    }
}

// Failures queue up: route() uses the oldest one matching the path until its count is spent, then
// the next. With times = 2, the first request lowers it to 1, the second to 0, which removes it,
// and the third is handled normally.
void FakeIdentityServer::failNext(const QString& path, int status, const QByteArray& body,
                                  int times)
{
    m_failures.append({path, status, body, times});
}

QList<RecordedRequest> FakeIdentityServer::requests(const QString& path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

void FakeIdentityServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained until it
    // returns null.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        // The signal comes from the socket itself, possibly while onReadable() is still using it,
        // so deletion waits for the event loop.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeIdentityServer::onReadable(QTcpSocket* socket)
{
    m_buffers[socket] += socket->readAll();
    // One read may hold several requests, or only part of one; an incomplete rest stays buffered
    // for the next read. The check is repeated because a disconnect during the loop removes the
    // buffer, and operator[] would silently create it again.
    while (m_buffers.contains(socket)) {
        std::optional<RecordedRequest> request = takeRequest(m_buffers[socket]);
        if (!request)
            return;
        m_requests.append(*request);
        emit requestReceived(request->path);
        // Routing happens before any holding or delay, so tokens are already issued or used up
        // while the client still waits. A later revokeSessions() does not alter an answer prepared
        // here.
        const Answer answer = route(*request);
        // Holding takes precedence over the delay; a held answer goes out on release without any
        // further wait.
        if (m_holding) {
            m_held.append({QPointer<QTcpSocket>(socket), answer});
            continue;
        }
        if (m_delayMs <= 0) {
            write(socket, answer);
            continue;
        }
        // The socket may be deleted during the wait; the QPointer then turns null and the answer
        // is dropped.
        QTimer::singleShot(m_delayMs, this, [socket = QPointer<QTcpSocket>(socket), answer] {
            if (socket)
                write(socket, answer);
        });
    }
}

void FakeIdentityServer::releaseAnswers()
{
    m_holding = false;
    // The list is emptied before the first write, so the loop runs over its own copy and no answer
    // can be released twice.
    for (const auto& [socket, answer] : std::exchange(m_held, {})) {
        if (socket)
            write(socket, answer);
    }
}

void FakeIdentityServer::write(QTcpSocket* socket, const Answer& answer)
{
    // The connection stays open after the answer, so the client relies on Content-Length to find
    // the end of the body.
    socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                  " Status\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(answer.body.size()) + "\r\nConnection: keep-alive\r\n\r\n" +
                  answer.body);
}

// The order of checks decides which refusal wins: injected failures precede even the method check,
// and an unknown path with a body that is not a JSON object gets 400 rather than 404.
FakeIdentityServer::Answer FakeIdentityServer::route(const RecordedRequest& request)
{
    for (qsizetype i = 0; i < m_failures.size(); ++i) {
        Failure& failure = m_failures[i];
        if (failure.path != request.path)
            continue;
        // Copied first, because removeAt() below leaves the reference dangling. A count of -1 is
        // never lowered, so that failure stays.
        const Answer injected{failure.status, failure.body};
        if (failure.times > 0 && --failure.times == 0)
            m_failures.removeAt(i);
        return injected;
    }
    if (request.method != "POST")
        return {405, identityRefusal(QStringLiteral("METHOD_NOT_ALLOWED"))};
    // Handled ahead of the key and JSON checks, since this exchange sends a form and no X-Api-Key.
    if (request.path == QLatin1String("/oauth2/token"))
        return googleToken(request.body);
    if (request.header("X-Api-Key") != apiKey.toUtf8())
        return {403, identityRefusal(QStringLiteral("API_KEY_INVALID"))};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {400, identityRefusal(QStringLiteral("INVALID_JSON"))};
    if (request.path == QLatin1String("/v1/accounts/signIn"))
        return signIn(document.object());
    if (request.path == QLatin1String("/v1/token"))
        return renew(document.object());
    return {404, identityRefusal(QStringLiteral("NOT_FOUND"))};
}

// The credential is only looked up, not used up, so the same provider token can sign in
// repeatedly, each time opening another session.
FakeIdentityServer::Answer FakeIdentityServer::signIn(const QJsonObject& body)
{
    const QString key = body.value(QStringLiteral("providerId")).toString() + QLatin1Char('\n') +
                        body.value(QStringLiteral("idToken")).toString();
    const auto it = m_credentials.constFind(key);
    if (it == m_credentials.constEnd())
        return {400, identityRefusal(QStringLiteral("INVALID_IDP_RESPONSE"))};
    return session(it.value());
}

FakeIdentityServer::Answer FakeIdentityServer::renew(const QJsonObject& body)
{
    const QString refreshToken = body.value(QStringLiteral("refreshToken")).toString();
    const auto it = m_refreshTokens.constFind(refreshToken);
    if (it == m_refreshTokens.constEnd())
        return {400, identityRefusal(QStringLiteral("TOKEN_EXPIRED"))};
    // The uid is copied out before the removal invalidates the iterator. Removing the old token
    // ahead of session() makes each refresh token good for a single renewal.
    const QString uid = it.value();
    m_refreshTokens.remove(refreshToken);
    return session(uid);
}

FakeIdentityServer::Answer FakeIdentityServer::session(const QString& uid)
{
    // Numbers follow the lists of issued tokens: the first session gets "id-1" and "refresh-1",
    // and renewing it yields "id-2" and "refresh-2". Revoked or used tokens stay in those lists,
    // so a number is not handed out again.
    const QString idToken = QStringLiteral("id-%1").arg(m_issuedIDTokens.size() + 1);
    const QString refreshToken = QStringLiteral("refresh-%1").arg(m_issuedRefreshTokens.size() + 1);
    m_issuedIDTokens.append(idToken);
    m_issuedRefreshTokens.append(refreshToken);
    m_refreshTokens.insert(refreshToken, uid);
    return {200, compactJson(QJsonObject{
                     {QStringLiteral("user"), m_users.value(uid)},
                     {QStringLiteral("idToken"), idToken},
                     {QStringLiteral("refreshToken"), refreshToken},
                     {QStringLiteral("expiresIn"), m_lifetime},
                 })};
}

} // namespace pinora::testing

namespace pinora::testing {

void FakeIdentityServer::addGoogleCode(const QString& code, const QString& codeChallenge,
                                       const QString& redirectURI,
                                       const std::optional<QString>& idToken,
                                       const QString& accessToken)
{
    m_googleCodes.insert(code, GoogleCode{codeChallenge, redirectURI, idToken, accessToken});
}

QUrl FakeIdentityServer::googleTokenURL() const
{
    QUrl url = endpoint();
    url.setPath(QStringLiteral("/oauth2/token"));
    return url;
}

FakeIdentityServer::Answer FakeIdentityServer::googleToken(const QByteArray& form)
{
    // Here "error" is a plain string, as in {"error":"invalid_grant"}, unlike the nested object
    // that identityRefusal() builds.
    const auto refuse = [](const char* error) {
        return Answer{400, QByteArray(R"({"error":")") + error + R"("})"};
    };
    const QUrlQuery query(QString::fromUtf8(form));
    // Values are compared in decoded form, so a redirect address sent with %3A for ":" still
    // matches the registered one.
    const auto field = [&](const char* name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    if (field("grant_type") != QLatin1String("authorization_code"))
        return refuse("unsupported_grant_type");
    // A code is good for one exchange, whatever its outcome.
    const std::optional<GoogleCode> issued = m_googleCodes.contains(field("code"))
                                                 ? std::optional(m_googleCodes.take(field("code")))
                                                 : std::nullopt;
    if (!issued || field("redirect_uri") != issued->redirectURI)
        return refuse("invalid_grant");
    // This is the S256 method of PKCE: the SHA-256 of the verifier in URL-safe base64 without
    // padding. The 32 hash bytes encode to 44 characters, the last being "=", which leaves 43 to
    // compare.
    const QByteArray hash =
        QCryptographicHash::hash(field("code_verifier").toLatin1(), QCryptographicHash::Sha256);
    const QString challenge = QString::fromLatin1(
        hash.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    if (field("code_verifier").isEmpty() || challenge != issued->challenge)
        return refuse("invalid_grant");
    QJsonObject answer{
        {"access_token", issued->accessToken}, {"token_type", "Bearer"}, {"expires_in", 3599}};
    // An absent token leaves the field out altogether, so a client can be tested against an answer
    // lacking it.
    if (issued->idToken)
        answer.insert(QStringLiteral("id_token"), *issued->idToken);
    return {200, QJsonDocument(answer).toJson(QJsonDocument::Compact)};
}

} // namespace pinora::testing
