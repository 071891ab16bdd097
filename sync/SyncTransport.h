#pragma once

#include "APIClient.h"
#include "AuthProviding.h"
#include "BackendError.h"
#include "BlobDTO.h"
#include "CancellationToken.h"
#include "ClipDTO.h"
#include "EventStream.h"
#include "FolderDTO.h"
#include "SyncResponseDTO.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>

#include <memory>

namespace pinora {

// Blob bytes as the sync code fetches them. Errors come back exactly as the backend
// client made them: callers branch on their code and status ("bad_blob_url",
// "blob_download_failed" with 403, 404 or 410 …), so nothing here maps or retries.
class ClipAssetDownloading {
public:
    virtual ~ClipAssetDownloading() = default;

    // The bytes at a full download URL the server handed out.
    virtual QCoro::Task<BackendResult<QByteArray>> downloadBlob(QString urlString,
                                                                CancellationToken cancel) const = 0;
    // The download URL of a blob, as text.
    virtual QCoro::Task<BackendResult<QString>> blobURL(QString blobID,
                                                        CancellationToken cancel) const = 0;

    // A blob's bytes by its id: its URL first, then the download. The first failure is
    // the answer; an empty body is a success of zero bytes. The object must outlive the
    // task (callers hold it by shared pointer).
    QCoro::Task<BackendResult<QByteArray>> fetchBlob(QString blobID,
                                                     CancellationToken cancel) const;
};

// Everything a sync round, the realtime listener and account deletion ask of the backend.
// Errors pass unchanged from the backend client; "maintenance_mode", "not_found" and the
// HTTP status are what the callers branch on.
class SyncTransport : public ClipAssetDownloading {
public:
    using HeaderFields = QMap<QString, QString>;

    virtual QCoro::Task<BackendResult<void>> deleteAccount(CancellationToken cancel) const = 0;
    virtual QCoro::Task<BackendResult<FolderDTO>> upsertFolder(QUuid id, FolderUpsertDTO body,
                                                               CancellationToken cancel) const = 0;
    virtual QCoro::Task<BackendResult<void>> deleteFolder(QUuid id, QDateTime updatedAt,
                                                          CancellationToken cancel) const = 0;
    virtual QCoro::Task<BackendResult<ClipDTO>> upsertClip(QUuid id, ClipUpsertDTO body,
                                                           CancellationToken cancel) const = 0;
    virtual QCoro::Task<BackendResult<void>> deleteClip(QUuid id, QDateTime updatedAt,
                                                        CancellationToken cancel) const = 0;
    virtual QCoro::Task<BackendResult<SyncResponseDTO>>
    syncPage(qint64 since, qint64 limit, CancellationToken cancel) const = 0;
    virtual QCoro::Task<BackendResult<BlobCreateResponseDTO>>
    createBlob(QString sha256, qint64 sizeBytes, CancellationToken cancel) const = 0;
    virtual QCoro::Task<BackendResult<void>> uploadBlob(QByteArray bytes, QString url,
                                                        QString method, HeaderFields headers,
                                                        CancellationToken cancel) const = 0;
    // The event stream, open once its head was answered 200; its lines are read from it.
    virtual QCoro::Task<BackendResult<std::unique_ptr<EventStream>>>
    events(CancellationToken cancel) const = 0;
};

// The backend client seen as the sync code's transport: every operation forwards to the
// client's endpoint of the same meaning with the same arguments.
class APIClientTransport final : public SyncTransport {
public:
    explicit APIClientTransport(APIClient client) : m_client(std::move(client)) {}

    const APIClient& client() const { return m_client; }

    QCoro::Task<BackendResult<QByteArray>> downloadBlob(QString urlString,
                                                        CancellationToken cancel) const override;
    QCoro::Task<BackendResult<QString>> blobURL(QString blobID,
                                                CancellationToken cancel) const override;
    QCoro::Task<BackendResult<void>> deleteAccount(CancellationToken cancel) const override;
    QCoro::Task<BackendResult<FolderDTO>> upsertFolder(QUuid id, FolderUpsertDTO body,
                                                       CancellationToken cancel) const override;
    QCoro::Task<BackendResult<void>> deleteFolder(QUuid id, QDateTime updatedAt,
                                                  CancellationToken cancel) const override;
    QCoro::Task<BackendResult<ClipDTO>> upsertClip(QUuid id, ClipUpsertDTO body,
                                                   CancellationToken cancel) const override;
    QCoro::Task<BackendResult<void>> deleteClip(QUuid id, QDateTime updatedAt,
                                                CancellationToken cancel) const override;
    QCoro::Task<BackendResult<SyncResponseDTO>> syncPage(qint64 since, qint64 limit,
                                                         CancellationToken cancel) const override;
    QCoro::Task<BackendResult<BlobCreateResponseDTO>>
    createBlob(QString sha256, qint64 sizeBytes, CancellationToken cancel) const override;
    QCoro::Task<BackendResult<void>> uploadBlob(QByteArray bytes, QString url, QString method,
                                                HeaderFields headers,
                                                CancellationToken cancel) const override;
    QCoro::Task<BackendResult<std::unique_ptr<EventStream>>>
    events(CancellationToken cancel) const override;

private:
    APIClient m_client;
};

// The program's one configuration of a backend client: the program's session, base URL
// and device identifier, card upserts allowed 60 s, and one repeat after a 401.
APIClient liveAPIClient(std::shared_ptr<AuthProviding> auth);

} // namespace pinora
