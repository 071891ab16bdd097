/*
 * Carries the sync code's requests to an APIClient and hands the answers back as they came,
 * success or error. The APIClientTransport methods share one shape: copy the client, start its
 * coroutine with the arguments, await the task, return the result. fetchBlob sits above them in
 * the base class and chains two virtual operations, blobURL and then downloadBlob, so it works
 * with any implementation of the interface. liveAPIClient builds a client that such a transport
 * can wrap.
 */
#include "SyncTransport.h"

#include "BackendConfiguration.h"

namespace pinora {

// Both steps are virtual calls on this object and get the same token, so one cancellation covers
// the lookup and the download.
QCoro::Task<BackendResult<QByteArray>>
ClipAssetDownloading::fetchBlob(QString blobID, CancellationToken cancel) const
{
    auto urlCall = blobURL(std::move(blobID), cancel);
    auto url = co_await std::move(urlCall);
    // Without a URL there is nothing to download, so the lookup's error ends the task before
    // downloadBlob is called. The error is returned by itself because the two results carry
    // different value types.
    if (!url)
        co_return url.error();
    auto downloadCall = downloadBlob(*url, cancel);
    auto bytes = co_await std::move(downloadCall);
    co_return bytes;
}

// Each forwarder copies the client into its own frame, so the task does not depend on
// the transport outliving it.

QCoro::Task<BackendResult<QByteArray>>
APIClientTransport::downloadBlob(QString urlString, CancellationToken cancel) const
{
    // Code after this line must use the copy, not m_client: once the coroutine has suspended, this
    // object may be gone.
    const APIClient client = m_client;
    auto call = client.downloadBytes(std::move(urlString), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<QString>> APIClientTransport::blobURL(QString blobID,
                                                                CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.blobDownloadURL(std::move(blobID), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<void>> APIClientTransport::deleteAccount(CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.deleteAccount(cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<FolderDTO>>
APIClientTransport::upsertFolder(QUuid id, FolderUpsertDTO body, CancellationToken cancel) const
{
    const APIClient client = m_client;
    // The frame owns body and does not read it again, so it is moved on instead of copied.
    auto call = client.putFolder(id, std::move(body), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<void>> APIClientTransport::deleteFolder(QUuid id, QDateTime updatedAt,
                                                                  CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.deleteFolder(id, std::move(updatedAt), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<ClipDTO>> APIClientTransport::upsertClip(QUuid id, ClipUpsertDTO body,
                                                                   CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.putClip(id, std::move(body), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<void>> APIClientTransport::deleteClip(QUuid id, QDateTime updatedAt,
                                                                CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.deleteClip(id, std::move(updatedAt), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

// Asks for a single page. Going on to further pages with a new `since` is left to the caller, and
// neither number is checked here.
QCoro::Task<BackendResult<SyncResponseDTO>>
APIClientTransport::syncPage(qint64 since, qint64 limit, CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.sync(since, limit, cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<BlobCreateResponseDTO>>
APIClientTransport::createBlob(QString sha256, qint64 sizeBytes, CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.createBlob(std::move(sha256), sizeBytes, cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<void>> APIClientTransport::uploadBlob(QByteArray bytes, QString url,
                                                                QString method,
                                                                HeaderFields headers,
                                                                CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.uploadBytes(std::move(bytes), std::move(url), std::move(method),
                                   std::move(headers), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<std::unique_ptr<EventStream>>>
APIClientTransport::events(CancellationToken cancel) const
{
    const APIClient client = m_client;
    auto call = client.events(cancel);
    auto answer = co_await std::move(call);
    // The result holds a unique_ptr, so it can be moved but not copied. co_return moves a local by
    // itself, which works as long as `answer` is not const. Ownership of the stream passes to the
    // caller.
    co_return answer;
}

// Each call builds a new client, which takes over the caller's share of `auth`.
APIClient liveAPIClient(std::shared_ptr<AuthProviding> auth)
{
    return APIClient(std::move(auth), BackendConfiguration::baseURL(),
                     BackendConfiguration::deviceID(), APIClient::defaultSession(),
                     APIClient::RequestPolicy{60, true});
}

} // namespace pinora
