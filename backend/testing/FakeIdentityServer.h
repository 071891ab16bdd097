#pragma once

#include "FakeBackend.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace pinora::testing {

// A small stand-in for the hosted identity service on a loopback port: it exchanges the
// provider ID tokens it has been told about for sessions, renews ID tokens from refresh
// tokens (a new refresh token every time, the old one then refused), and records every
// request. Runs on the test's own thread and event loop.
class FakeIdentityServer : public QObject {
    Q_OBJECT
public:
    explicit FakeIdentityServer(QObject* parent = nullptr);
    ~FakeIdentityServer() override;

    // Listens on 127.0.0.1 on a free port.
    bool start();
    QUrl endpoint() const;

    static inline const QString apiKey = QStringLiteral("public-api-key");

    // A provider token ("apple.com" or "google.com") that signs in the user of `user`
    // ({"uid", "email", "providers"}).
    void addAccount(const QString& providerID, const QString& providerToken,
                    const QJsonObject& user);
    // Google's token endpoint on this server, at "/oauth2/token": `code`, handed out by the
    // test in the browser's place for this PKCE challenge and redirect, is exchanged once
    // for these tokens (no "id_token" when `idToken` is absent).
    void addGoogleCode(const QString& code, const QString& codeChallenge,
                       const QString& redirectURI, const std::optional<QString>& idToken,
                       const QString& accessToken);
    QUrl googleTokenURL() const;

    // Ends every session of the user: their refresh tokens are refused from now on.
    void revokeSessions(const QString& uid);
    // ID tokens run out this many seconds after they were issued.
    void setTokenLifetime(qint64 seconds) { m_lifetime = seconds; }
    // The next `times` requests on `path` get this answer instead (-1: every one).
    void failNext(const QString& path, int status, const QByteArray& body, int times = 1);
    // Holds every answer back this long.
    void setDelay(int ms) { m_delayMs = ms; }
    // Holds every answer back until released: a request the test knows to be in flight.
    void holdAnswers() { m_holding = true; }
    void releaseAnswers();

    const QList<RecordedRequest>& requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString& path) const;
    // The ID tokens and refresh tokens handed out, in order.
    const QStringList& issuedIDTokens() const { return m_issuedIDTokens; }
    const QStringList& issuedRefreshTokens() const { return m_issuedRefreshTokens; }

signals:
    void requestReceived(const QString& path);

private:
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    struct Failure {
        QString path;
        int status = 0;
        QByteArray body;
        int times = 1;
    };

    void onConnection();
    void onReadable(QTcpSocket* socket);
    Answer route(const RecordedRequest& request);
    Answer signIn(const QJsonObject& body);
    Answer renew(const QJsonObject& body);
    Answer googleToken(const QByteArray& form);
    Answer session(const QString& uid);
    static void write(QTcpSocket* socket, const Answer& answer);

    QTcpServer* m_server = nullptr;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<RecordedRequest> m_requests;
    QList<Failure> m_failures;
    // provider + "\n" + provider token -> user id
    QHash<QString, QString> m_credentials;
    QHash<QString, QJsonObject> m_users;
    // refresh token -> user id, for the live ones only
    QHash<QString, QString> m_refreshTokens;
    struct GoogleCode {
        QString challenge;
        QString redirectURI;
        std::optional<QString> idToken;
        QString accessToken;
    };
    QHash<QString, GoogleCode> m_googleCodes;
    QStringList m_issuedIDTokens;
    QStringList m_issuedRefreshTokens;
    qint64 m_lifetime = 3600;
    int m_delayMs = 0;
    bool m_holding = false;
    QList<std::pair<QPointer<QTcpSocket>, Answer>> m_held;
};

// {"error":{"code":…}} as the identity service refuses.
QByteArray identityRefusal(const QString& code);

} // namespace pinora::testing
