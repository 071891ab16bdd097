/*
 * Turns typed calls into HTTP requests and their answers back into decoded values or a
 * BackendError. JSON endpoints run through send(), which fetches a token, builds the request,
 * checks the answer and may repeat once; a small helper then decodes or drops the body. The event
 * stream does its own token and status handling, because its body stays open on success. Blob
 * transfers take a separate route without token or device identifier, and check the address before
 * anything is sent. Coroutines read members before their first suspension or from a copy, so a
 * call under way does not depend on the client object staying alive.
 */
#include "APIClient.h"

#include "BlobURL.h"
#include "EventStream.h"
#include "Log.h"
#include "RFC3339.h"
#include "WireCoding.h"

#include <QCoroFuture>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

namespace pinora {

namespace {

// Converts seconds to whole milliseconds, dropping any fraction: 60 gives 60000 and 0.0015 gives
// 1. The product must fit in an int.
int milliseconds(double seconds)
{
    return static_cast<int>(seconds * 1000);
}

// Without braces a UUID is only hex digits and hyphens, so the result needs no percent-encoding
// before it goes to send().
QString idPath(const char* prefix, const QUuid& id)
{
    return QLatin1String(prefix) + id.toString(QUuid::WithoutBraces).toLower();
}

// Joins prefix and number: "http_" with 404 gives "http_404". A status of -1, used where there was
// no HTTP answer, keeps its sign.
QString statusCode(const char* prefix, qint64 status)
{
    return QLatin1String(prefix) + QString::number(status);
}

// Deletions carry their timestamp in the query, since deleteRecord() sends no body.
APIClient::Query updatedAtQuery(const QDateTime& updatedAt)
{
    return {{QStringLiteral("updatedAt"), RFC3339::string(updatedAt)}};
}

BackendError cancelled()
{
    return BackendError(http::errors::make(http::errors::cancelled, QStringLiteral("cancelled")));
}

// Passes a failed answer through untouched, so callers can hand over whatever send() returned. A
// body that does not decode becomes a BackendError too, which leaves the caller one error type for
// both cases.
template <typename T> BackendResult<T> decodeAnswer(const BackendResult<QByteArray>& answer)
{
    if (!answer)
        return answer.error();
    auto value = decodeWire<T>(*answer);
    if (!value)
        return BackendError(value.error());
    return std::move(value).value();
}

// The same on a thread of the pool, for an answer that may be large (a page of the sync
// listing holds the inline content of many cards): the calling thread, the GUI thread in the
// program, goes on meanwhile.
template <typename T>
QCoro::Task<BackendResult<T>> decodeAnswerOffThread(BackendResult<QByteArray> answer)
{
    if (!answer)
        co_return answer.error();
    // The body is moved into the task, so the worker thread owns its bytes and shares nothing with
    // this coroutine. No cancellation token reaches this point: a decode that has begun runs to
    // its end.
    auto decoding = QtConcurrent::run([body = std::move(*answer)] { return decodeWire<T>(body); });
    auto value = co_await decoding;
    if (!value)
        co_return BackendError(value.error());
    co_return std::move(value).value();
}

// For endpoints where only success matters: an error is kept, a body of any content is discarded
// without being parsed.
BackendResult<void> dropBody(const BackendResult<QByteArray>& answer)
{
    if (!answer)
        return answer.error();
    return {};
}

} // namespace

// Auth provider and session are held by shared pointer, so copies of the client use the same two
// objects. Both are dereferenced without a check and must not be null.
APIClient::APIClient(std::shared_ptr<AuthProviding> auth, QUrl baseURL, QString deviceID,
                     std::shared_ptr<http::Session> session, RequestPolicy policy)
    : m_auth(std::move(auth)), m_baseURL(std::move(baseURL)), m_deviceID(std::move(deviceID)),
      m_session(std::move(session)), m_policy(policy)
{
}

// The static keeps a reference of its own, so the session outlives every client that uses it. C++
// makes the first initialisation of a local static thread-safe.
std::shared_ptr<http::Session> APIClient::defaultSession()
{
    static const std::shared_ptr<http::Session> session = std::make_shared<http::Session>();
    return session;
}

// Joins the paths as text instead of resolving one against the other, so a path prefix in the base
// survives: "/api/" or "/api" with "/v1/me" both give "/api/v1/me". The encoded path must begin
// with a slash, as none is added.
QUrl APIClient::appendingPath(const QUrl& base, const QString& encodedPath)
{
    QUrl out = base;
    // Read in encoded form so that an escape such as %2F in the base is not turned into a real
    // slash.
    QString prefix = out.path(QUrl::FullyEncoded);
    if (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    // TolerantMode takes existing percent escapes as they are. DecodedMode would encode their
    // percent signs again, and %2F would become %252F.
    out.setPath(prefix + encodedPath, QUrl::TolerantMode);
    return out;
}

QUrl APIClient::url(const QString& path, const Query& query) const
{
    QUrl out = appendingPath(m_baseURL, path);
    // An empty list leaves the URL's query alone; a filled one replaces any query the base URL
    // had.
    if (!query.isEmpty()) {
        QUrlQuery items;
        for (const auto& [name, value] : query)
            items.addQueryItem(name, value);
        out.setQuery(items);
    }
    return out;
}

// Used by send() and events(), the two places that present a token. It sets no body; send() adds
// that afterwards.
http::Request APIClient::authorizedRequest(const QUrl& url, const QByteArray& method,
                                           const QString& token, int timeoutMs) const
{
    http::Request request;
    request.url = url;
    request.method = method;
    request.timeoutMs = timeoutMs;
    // This request carries the user's token, so its redirects are held to the same origin. Blob
    // requests carry none and use noDowngrade instead.
    request.redirects = http::Redirects::sameOrigin;
    request.headers = {
        {"Authorization", "Bearer " + token.toUtf8()},
        {"X-Device-Id", m_deviceID.toUtf8()},
        {"Content-Type", "application/json"},
    };
    return request;
}

Result<void, APIError> APIClient::validate(const http::Response& response)
{
    // Tested first, because the status means something only for an HTTP answer. The -1 marks an
    // error without a status.
    if (!response.isHttp)
        return APIError{QStringLiteral("no_response"), -1, std::nullopt};
    if (response.isSuccess())
        return {};
    // The code built from the status, such as "http_404", goes along with the body so the error
    // can be formed from both.
    return APIError::fromAnswer(statusCode("http_", response.status), response.status,
                                response.body);
}

// Parameters are taken by value because they must live in the coroutine frame across every
// suspension. The loop runs twice at most: firstAttempt turns false before the only continue, so a
// second 401 is returned as an error.
QCoro::Task<BackendResult<QByteArray>> APIClient::send(QString path, QByteArray method, Query query,
                                                       std::optional<QByteArray> body,
                                                       std::optional<double> timeout,
                                                       CancellationToken cancel) const
{
    // Copied before the first suspension: after that the client this was called on may be gone,
    // while the copy keeps auth provider and session alive.
    const APIClient self = *this;
    const bool mayRetry = self.m_policy.retryUnauthorized;
    bool firstAttempt = true;
    for (;;) {
        const QUrl url = self.url(path, query);
        // False on the first pass, which accepts the current token; true on the second, which
        // forces a refresh, since repeating with the refused token would gain nothing.
        auto tokenCall = self.m_auth->idToken(!firstAttempt);
        auto token = co_await std::move(tokenCall);
        if (!token)
            co_return token.error();
        http::Request request = self.authorizedRequest(
            url, method, *token, milliseconds(timeout.value_or(defaultTimeout)));
        // idToken() is not given the cancellation token, so a cancel during that wait is noticed
        // here, before the request goes out.
        if (cancel.isCancelled())
            co_return cancelled();
        // Copied, not moved: the second pass needs the same body again.
        request.body = body;
        auto call = self.m_session->send(std::move(request), cancel);
        auto response = co_await std::move(call);
        if (!response)
            co_return BackendError(response.error());
        qCDebug(log::backend()) << method << path << "answered" << response->status;
        auto check = validate(*response);
        if (check)
            co_return std::move(response->body);
        // All three must hold. A 401 on the repeat, or with retryUnauthorized off, falls through
        // and is reported like any other refusal.
        if (check.error().httpStatus == 401 && firstAttempt && mayRetry) {
            firstAttempt = false;
            continue;
        }
        co_return BackendError(check.error());
    }
}

// GCC 12 destroys temporaries of a full-expression that holds a co_await twice, so
// every call is made in a statement of its own and only the task is awaited.

QCoro::Task<BackendResult<void>> APIClient::deleteAccount(CancellationToken cancel) const
{
    auto call = send(QStringLiteral("/v1/me"), "DELETE", {}, std::nullopt, std::nullopt, cancel);
    const auto answer = co_await std::move(call);
    co_return dropBody(answer);
}

QCoro::Task<BackendResult<FolderDTO>> APIClient::putFolder(QUuid id, FolderUpsertDTO folder,
                                                           CancellationToken cancel) const
{
    auto call = send(idPath("/v1/folders/", id), "PUT", {}, folder.encode(), std::nullopt, cancel);
    const auto answer = co_await std::move(call);
    co_return decodeAnswer<FolderDTO>(answer);
}

// Shared by deleteFolder() and deleteClip(), which differ only in the path. That path must already
// be encoded, as send() appends it unchanged.
QCoro::Task<BackendResult<void>> APIClient::deleteRecord(QString path, QDateTime updatedAt,
                                                         CancellationToken cancel) const
{
    auto call = send(path, "DELETE", updatedAtQuery(updatedAt), std::nullopt, std::nullopt, cancel);
    const auto answer = co_await std::move(call);
    co_return dropBody(answer);
}

QCoro::Task<BackendResult<void>> APIClient::deleteFolder(QUuid id, QDateTime updatedAt,
                                                         CancellationToken cancel) const
{
    return deleteRecord(idPath("/v1/folders/", id), updatedAt, cancel);
}

// Not a coroutine: the clip is encoded before this returns, so the references need not outlive the
// call. putClip() and putClipWithoutResponse() both go through here and differ only in what they
// do with the answer.
QCoro::Task<BackendResult<QByteArray>>
APIClient::sendClip(const QUuid& id, const ClipUpsertDTO& clip, CancellationToken cancel) const
{
    // A body holds 64 KiB of content at most (larger content goes as a blob): written here.
    return send(idPath("/v1/clips/", id), "PUT", {}, clip.encode(), m_policy.clipTimeout, cancel);
}

QCoro::Task<BackendResult<ClipDTO>> APIClient::putClip(QUuid id, ClipUpsertDTO clip,
                                                       CancellationToken cancel) const
{
    auto call = sendClip(id, clip, cancel);
    const auto answer = co_await std::move(call);
    co_return decodeAnswer<ClipDTO>(answer);
}

// Sends the same request as putClip() but never parses the answer, so a 2xx with an unreadable
// body still counts as success.
QCoro::Task<BackendResult<void>> APIClient::putClipWithoutResponse(QUuid id, ClipUpsertDTO clip,
                                                                   CancellationToken cancel) const
{
    auto call = sendClip(id, clip, cancel);
    const auto answer = co_await std::move(call);
    co_return dropBody(answer);
}

QCoro::Task<BackendResult<void>> APIClient::deleteClip(QUuid id, QDateTime updatedAt,
                                                       CancellationToken cancel) const
{
    return deleteRecord(idPath("/v1/clips/", id), updatedAt, cancel);
}

QCoro::Task<BackendResult<SyncResponseDTO>> APIClient::sync(qint64 since, qint64 limit,
                                                            CancellationToken cancel) const
{
    const Query query = {{QStringLiteral("since"), QString::number(since)},
                         {QStringLiteral("limit"), QString::number(limit)}};
    auto call = send(QStringLiteral("/v1/sync"), "GET", query, std::nullopt, std::nullopt, cancel);
    auto answer = co_await std::move(call);
    // The answer is moved, so a large page is not held twice. A failed answer comes straight back
    // without starting a pool task.
    auto decoding = decodeAnswerOffThread<SyncResponseDTO>(std::move(answer));
    auto page = co_await decoding;
    co_return page;
}

QCoro::Task<BackendResult<void>> APIClient::registerPushToken(QString token,
                                                              CancellationToken cancel) const
{
    auto call = send(QStringLiteral("/v1/devices/push-token"), "POST", {},
                     PushTokenRequestDTO{token}.encode(), std::nullopt, cancel);
    const auto answer = co_await std::move(call);
    co_return dropBody(answer);
}

QCoro::Task<BackendResult<void>> APIClient::deletePushToken(CancellationToken cancel) const
{
    auto call = send(QStringLiteral("/v1/devices/push-token"), "DELETE", {}, std::nullopt,
                     std::nullopt, cancel);
    const auto answer = co_await std::move(call);
    co_return dropBody(answer);
}

QCoro::Task<BackendResult<BlobCreateResponseDTO>>
APIClient::createBlob(QString sha256, qint64 sizeBytes, CancellationToken cancel) const
{
    auto call = send(QStringLiteral("/v1/blobs"), "POST", {},
                     BlobCreateRequestDTO{sha256, sizeBytes}.encode(), std::nullopt, cancel);
    const auto answer = co_await std::move(call);
    co_return decodeAnswer<BlobCreateResponseDTO>(answer);
}

QCoro::Task<BackendResult<QString>> APIClient::blobDownloadURL(QString blobID,
                                                               CancellationToken cancel) const
{
    // The identifier is the server's text: kept to one path segment whatever it holds.
    const QString path = QStringLiteral("/v1/blobs/") +
                         QString::fromLatin1(QUrl::toPercentEncoding(blobID)) +
                         QStringLiteral("/url");
    auto call = send(path, "GET", {}, std::nullopt, std::nullopt, cancel);
    const auto answer = co_await std::move(call);
    auto decoded = decodeAnswer<BlobURLDTO>(answer);
    if (!decoded)
        co_return decoded.error();
    // Returned as the server gave it. The address is checked when it is handed to downloadBytes(),
    // not here.
    co_return decoded->url;
}

// Cannot use send(), which returns a complete body. It also asks for the token once without
// forcing a refresh and does not repeat after a 401: the caller gets that error.
QCoro::Task<BackendResult<std::unique_ptr<EventStream>>>
APIClient::events(CancellationToken cancel) const
{
    const APIClient self = *this;
    const QUrl url = self.url(QStringLiteral("/v1/sync/events"));
    auto tokenCall = self.m_auth->idToken(false);
    auto token = co_await std::move(tokenCall);
    if (!token)
        co_return token.error();
    http::Request request =
        self.authorizedRequest(url, "GET", *token, milliseconds(defaultTimeout));
    auto openCall = self.m_session->open(std::move(request), cancel);
    auto opened = co_await std::move(openCall);
    if (!opened)
        co_return BackendError(opened.error());
    std::unique_ptr<http::Stream> stream = std::move(opened).value();
    // Exactly 200 is required, narrower than the success test in validate(): a 204 is treated as a
    // refusal. On success the EventStream takes ownership of the open stream.
    if (stream->isHttp() && stream->status() == 200)
        co_return std::make_unique<EventStream>(std::move(stream));

    const qint64 status = stream->isHttp() ? stream->status() : -1;
    // The read is bounded, because a refused answer could otherwise go on without end.
    auto readCall = stream->readUpTo(maxEventErrorBodyBytes);
    auto body = co_await std::move(readCall);
    const QString defaultCode =
        status == 503 ? APIError::maintenanceCode : statusCode("sse_http_", status);
    qCInfo(log::backend()) << "event stream refused with status" << status;
    // If reading the body fails, an empty one is used, so the refusal is still reported with its
    // status and default code.
    co_return BackendError(APIError::fromAnswer(defaultCode, status, body ? *body : QByteArray()));
}

QCoro::Task<BackendResult<void>> APIClient::uploadBytes(QByteArray bytes, QString url,
                                                        QString method, HeaderFields headers,
                                                        CancellationToken cancel) const
{
    const auto target = BlobURL::checked(url);
    auto fields = BlobURL::uploadHeaders(headers);
    // Address, method and headers must all pass before a request is made. The failure carries -1
    // since no server was asked.
    if (!target || !BlobURL::isAllowedMethod(method) || !fields)
        co_return BackendError(APIError{QStringLiteral("bad_blob_url"), -1, std::nullopt});
    http::Request request;
    request.url = *target;
    request.method = method.toUtf8();
    request.timeoutMs = milliseconds(defaultTimeout);
    request.redirects = http::Redirects::noDowngrade;
    // Only the fields that came out of uploadHeaders() are set; authorizedRequest() is bypassed,
    // so no Authorization or X-Device-Id is added.
    request.headers = std::move(*fields);
    request.body = std::move(bytes);
    auto call = sendBlobRequest(std::move(request), QStringLiteral("blob_upload_failed"), cancel);
    auto answer = co_await std::move(call);
    if (!answer)
        co_return BackendError(answer.error());
    co_return BackendResult<void>{};
}

QCoro::Task<BackendResult<QByteArray>> APIClient::downloadBytes(QString url,
                                                                CancellationToken cancel) const
{
    const auto target = BlobURL::checked(url);
    if (!target)
        co_return BackendError(APIError{QStringLiteral("bad_blob_url"), -1, std::nullopt});
    http::Request request;
    request.url = *target;
    request.timeoutMs = milliseconds(defaultTimeout);
    request.redirects = http::Redirects::noDowngrade;
    // Sets the size limit for the answer on the request itself, since the whole body is returned
    // as one byte array in memory.
    request.maxBodyBytes = http::maxBlobBodyBytes;
    auto call = sendBlobRequest(std::move(request), QStringLiteral("blob_download_failed"), cancel);
    auto answer = co_await std::move(call);
    co_return answer;
}

QCoro::Task<BackendResult<QByteArray>> APIClient::sendBlobRequest(http::Request request,
                                                                  QString failureCode,
                                                                  CancellationToken cancel) const
{
    // A local copy of the pointer keeps the session alive while the transfer is suspended, even if
    // the client is destroyed meanwhile.
    const auto session = m_session;
    // Blob bytes travel as stored, so their length is the Content-Length the answer
    // declares and no packed body is unpacked on the way.
    request.identityEncoding = true;
    auto call = session->send(std::move(request), cancel);
    auto response = co_await std::move(call);
    if (!response)
        co_return BackendError(response.error());
    if (!response->isSuccess()) {
        // The address is pre-signed: log the answer, never the request.
        qCInfo(log::backend()) << failureCode << "answered" << response->status;
        // The error is built from the caller's code and the status alone; the answer's body is not
        // read for an error envelope as validate() does.
        co_return BackendError(
            APIError{failureCode, response->isHttp ? response->status : -1, std::nullopt});
    }
    co_return std::move(response->body);
}

} // namespace pinora
