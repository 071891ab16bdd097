#pragma once

#include "AuthProviding.h"
#include "BackendError.h"
#include "BlobDTO.h"
#include "CancellationToken.h"
#include "ClipDTO.h"
#include "FolderDTO.h"
#include "HttpSession.h"
#include "SyncResponseDTO.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace pinora {

class EventStream;

// The client of the backend's REST API. Never changed after it is made; copies are
// independent and any number of calls may run at once. Every call must be made on
// the GUI thread; `cancel` ends it early with a loading error of kind "cancelled".
class APIClient {
public:
    struct RequestPolicy {
        // Seconds allowed to the card upserts; every other request has 60.
        double clipTimeout = 60;
        // After an answer 401, repeat once with a force-refreshed token.
        bool retryUnauthorized = true;
    };

    using Query = QList<std::pair<QString, QString>>;
    using HeaderFields = QMap<QString, QString>;

    static constexpr double defaultTimeout = 60;

    APIClient(std::shared_ptr<AuthProviding> auth, QUrl baseURL, QString deviceID,
              std::shared_ptr<http::Session> session, RequestPolicy policy);

    // The one session every backend client of the program uses, made on first use.
    static std::shared_ptr<http::Session> defaultSession();

    const QUrl& baseURL() const { return m_baseURL; }
    const QString& deviceID() const { return m_deviceID; }
    const RequestPolicy& policy() const { return m_policy; }

    // The request routine of the JSON endpoints: bearer token, device identifier,
    // the answer check, and one repeat after a 401 when the policy allows it.
    // `path` is already percent-encoded where it holds outside text.
    QCoro::Task<BackendResult<QByteArray>> send(QString path, QByteArray method, Query query,
                                                std::optional<QByteArray> body,
                                                std::optional<double> timeout,
                                                CancellationToken cancel = {}) const;

    // Passes a 2xx HTTP answer; otherwise the APIError of the answer.
    static Result<void, APIError> validate(const http::Response& response);

    // The endpoints.
    QCoro::Task<BackendResult<void>> deleteAccount(CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<FolderDTO>> putFolder(QUuid id, FolderUpsertDTO folder,
                                                    CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<void>> deleteFolder(QUuid id, QDateTime updatedAt,
                                                  CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<ClipDTO>> putClip(QUuid id, ClipUpsertDTO clip,
                                                CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<void>> putClipWithoutResponse(QUuid id, ClipUpsertDTO clip,
                                                            CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<void>> deleteClip(QUuid id, QDateTime updatedAt,
                                                CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<SyncResponseDTO>> sync(qint64 since, qint64 limit,
                                                     CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<void>> registerPushToken(QString token,
                                                       CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<void>> deletePushToken(CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<BlobCreateResponseDTO>>
    createBlob(QString sha256, qint64 sizeBytes, CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<QString>> blobDownloadURL(QString blobID,
                                                        CancellationToken cancel = {}) const;

    // The server-sent event stream, open once its head was answered 200.
    QCoro::Task<BackendResult<std::unique_ptr<EventStream>>>
    events(CancellationToken cancel = {}) const;

    // Blob bytes to and from pre-signed addresses: no token, no device identifier.
    QCoro::Task<BackendResult<void>> uploadBytes(QByteArray bytes, QString url, QString method,
                                                 HeaderFields headers,
                                                 CancellationToken cancel = {}) const;
    QCoro::Task<BackendResult<QByteArray>> downloadBytes(QString url,
                                                         CancellationToken cancel = {}) const;

    // The URL of a path (already encoded) and query under the base URL.
    QUrl url(const QString& path, const Query& query = {}) const;
    static QUrl appendingPath(const QUrl& base, const QString& encodedPath);

    // How much of a refused event stream's body is read for an error envelope.
    static constexpr qint64 maxEventErrorBodyBytes = 16'384;

private:
    QCoro::Task<BackendResult<QByteArray>> sendClip(const QUuid& id, const ClipUpsertDTO& clip,
                                                    CancellationToken cancel) const;
    QCoro::Task<BackendResult<void>> deleteRecord(QString path, QDateTime updatedAt,
                                                  CancellationToken cancel) const;
    // Sends a request to a pre-signed blob address; a non-2xx answer is `failureCode`.
    QCoro::Task<BackendResult<QByteArray>> sendBlobRequest(http::Request request,
                                                           QString failureCode,
                                                           CancellationToken cancel) const;
    http::Request authorizedRequest(const QUrl& url, const QByteArray& method, const QString& token,
                                    int timeoutMs) const;

    std::shared_ptr<AuthProviding> m_auth;
    QUrl m_baseURL;
    QString m_deviceID;
    std::shared_ptr<http::Session> m_session;
    RequestPolicy m_policy;
};

} // namespace pinora
