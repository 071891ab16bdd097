/*
 * Sends HTTP requests through one QNetworkAccessManager, either collecting the whole body (send)
 * or handing out a Stream once waitForHead succeeds (open). Both get their reply from start. send
 * gathers the body as it arrives, waits for the end, then asks loadingFailure and encodingFailure
 * before it builds a Response. A status such as 404 is an answer here, not a failure.
 */
#include "HttpSession.h"

#include "HttpStream.h"
#include "NextSignal.h"
#include "ReplyOutcome.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>

namespace pinora::http {

namespace {

// Past this Qt ends the reply with an error, which loadingFailure passes on because the status is
// below 400.
constexpr int maxRedirects = 10;

// A reply must not be deleted inside a slot of its own signals, and send may be resumed from one,
// so deletion waits for the event loop.
struct DeleteLater {
    void operator()(QNetworkReply* reply) const
    {
        if (reply)
            reply->deleteLater();
    }
};

QNetworkRequest makeNetworkRequest(const Request& request)
{
    QNetworkRequest out(request.url);
    out.setTransferTimeout(request.timeoutMs);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     request.redirects == Redirects::sameOrigin
                         ? QNetworkRequest::SameOriginRedirectPolicy
                         : QNetworkRequest::NoLessSafeRedirectPolicy);
    out.setMaximumRedirectsAllowed(maxRedirects);
    // AlwaysNetwork also makes caches along the way revalidate, so it matters even though the
    // session has no cache.
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                     request.reloadIgnoringCache ? QNetworkRequest::AlwaysNetwork
                                                 : QNetworkRequest::PreferNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    // Set by us, it also keeps Qt from unpacking the body on its own.
    if (request.identityEncoding)
        out.setRawHeader("Accept-Encoding", "identity");
    return out;
}

} // namespace

std::optional<int> statusOf(QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

HeaderList headersOf(QNetworkReply* reply)
{
    HeaderList out;
    for (const auto& pair : reply->rawHeaderPairs())
        out.append({pair.first, pair.second});
    return out;
}

namespace {

bool isIdentity(const QByteArray& contentEncoding)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    return encoding.isEmpty() || encoding == "identity";
}

// The error Qt reports for the status of an answer that arrived whole: what it sets
// for 4xx and 5xx statuses. Anything else (a body that failed to unpack, a connection
// that broke mid-body) is a failure of the transfer.
bool isStatusError(QNetworkReply::NetworkError code, int status)
{
    if (status < 400)
        return false;
    // A 404 with ContentNotFoundError counts; a 404 with RemoteHostClosedError doesn't, since its
    // body broke off.
    return (code >= QNetworkReply::ContentAccessDenied &&
            code <= QNetworkReply::UnknownContentError) ||
           (code >= QNetworkReply::InternalServerError &&
            code <= QNetworkReply::UnknownServerError) ||
           code == QNetworkReply::ProtocolInvalidOperationError ||
           code == QNetworkReply::ProtocolUnknownError;
}

} // namespace

// The two flags are checked first because both cases end in abort, which leaves
// OperationCanceledError on the reply and would read as a time-out below.
std::optional<Error> loadingFailure(QNetworkReply* reply, bool cancelledByUs, bool tooLarge,
                                    std::optional<qint64> receivedBytes)
{
    if (cancelledByUs)
        return errors::make(errors::cancelled, QStringLiteral("cancelled"));
    if (tooLarge)
        return errors::make(errors::bodyTooLarge, QStringLiteral("answer body over the limit"));
    const auto code = reply->error();
    const auto status = statusOf(reply);
    if (code != QNetworkReply::NoError && !(status && isStatusError(code, *status))) {
        // An abort that was not ours is the transfer time-out firing.
        if (code == QNetworkReply::OperationCanceledError || code == QNetworkReply::TimeoutError)
            return errors::make(errors::timedOut, QStringLiteral("the request timed out"));
        return errors::make(code, reply->errorString());
    }
    // The declared length counts the bytes as sent; an unpacked body has its own.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    // With 1000 bytes declared, 600 received is a failure. No check is made when the caller passes
    // no count.
    if (receivedBytes && declared.isValid() && isIdentity(reply->rawHeader("Content-Encoding")) &&
        *receivedBytes < declared.toLongLong())
        return errors::make(errors::bodyIncomplete,
                            QStringLiteral("the answer body ended before its declared length"));
    return std::nullopt;
}

// A server may pack the body although identity was asked for. Qt leaves it packed then, so the
// caller would get bytes it can't read.
std::optional<Error> encodingFailure(QNetworkReply* reply, bool identityEncoding)
{
    if (!identityEncoding || isIdentity(reply->rawHeader("Content-Encoding")))
        return std::nullopt;
    return errors::make(errors::unaskedEncoding,
                        QStringLiteral("the answer body came in an encoding not asked for"));
}

Session::Session() : m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setCache(nullptr);
}

Session::~Session() = default;

QNetworkReply* Session::start(const Request& request)
{
    const QNetworkRequest networkRequest = makeNetworkRequest(request);
    // A custom verb keeps Qt from inventing a Content-Type for POST bodies:
    // pre-signed uploads must carry exactly the headers they were signed with.
    if (request.body)
        return m_manager->sendCustomRequest(networkRequest, request.method, *request.body);
    return m_manager->sendCustomRequest(networkRequest, request.method);
}

// The request is taken by value because the coroutine goes on after the call returns, when a
// reference could dangle.
QCoro::Task<Result<Response>> Session::send(Request request, CancellationToken cancel)
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply(start(request));
    QNetworkReply* const raw = reply.get();
    // Receiver for the connection below. It goes with this frame, which cuts off the lambda and
    // its references to locals while the reply still waits for its deferred deletion.
    QObject context;
    std::atomic<bool> cancelled = false;
    bool tooLarge = false;
    QByteArray body;
    const qint64 cap = request.maxBodyBytes;

    QObject::connect(raw, &QNetworkReply::readyRead, &context, [&] {
        body += raw->readAll();
        // Exactly cap bytes are allowed. The flag is set before abort, which can emit signals at
        // once, and keeps abort from being called twice.
        if (body.size() > cap && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    });
    const auto registration = cancel.onCancel([&] {
        // Set before the abort, so that loadingFailure sees a cancel and not a time-out.
        cancelled = true;
        // Runs directly on the context's thread and is queued from any other, as a reply may only
        // be used on its own thread.
        QMetaObject::invokeMethod(&context, [raw] { raw->abort(); });
    });

    // A finished reply doesn't emit finished again, so waiting for it would never end.
    if (!raw->isFinished()) {
        NextSignal finished(raw, &QNetworkReply::finished);
        co_await finished;
    }
    // Takes bytes still unread at the end. They bypass the readyRead handler, so the cap is
    // checked once more.
    if (!tooLarge && raw->isOpen())
        body += raw->readAll();
    if (body.size() > cap)
        tooLarge = true;

    if (auto failure = loadingFailure(raw, cancelled, tooLarge, body.size()))
        co_return *failure;
    if (auto failure = encodingFailure(raw, request.identityEncoding))
        co_return *failure;
    Response response;
    const auto status = statusOf(raw);
    response.isHttp = status.has_value();
    // Without an HTTP status the answer is still returned, with isHttp false and -1 here.
    response.status = status.value_or(-1);
    response.headers = headersOf(raw);
    response.body = std::move(body);
    co_return response;
}

QCoro::Task<Result<std::unique_ptr<Stream>>> Session::open(Request request,
                                                           CancellationToken cancel)
{
    auto stream = std::make_unique<Stream>(start(request), cancel);
    auto headCall = stream->waitForHead();
    const Status head = co_await std::move(headCall);
    // The stream is destroyed with this frame on failure, and the caller gets just the error.
    if (!head)
        co_return head.error();
    co_return std::move(stream);
}

} // namespace pinora::http
