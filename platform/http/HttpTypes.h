#pragma once

#include "Error.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <optional>
#include <utility>

namespace pinora::http {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// Requests that carry a bearer token follow redirects only within their origin,
// so the token never reaches another host.
enum class Redirects { sameOrigin, noDowngrade };

// What a request may read into memory at most; the largest blob is 25 MiB and a
// sync page of inline cards stays well below the JSON cap.
inline constexpr qint64 maxJsonBodyBytes = 64 * 1024 * 1024;
inline constexpr qint64 maxBlobBodyBytes = 26'214'400;

struct Request {
    QUrl url;
    QByteArray method = "GET";
    // Sent in this order, after nothing else of ours.
    HeaderList headers;
    std::optional<QByteArray> body;
    int timeoutMs = 60'000;
    Redirects redirects = Redirects::sameOrigin;
    // Skip any cached answer even where the protocol would allow one.
    bool reloadIgnoringCache = false;
    qint64 maxBodyBytes = maxJsonBodyBytes;
    // Ask for the body as stored ("Accept-Encoding: identity") and refuse one sent in
    // any other encoding.
    bool identityEncoding = false;
};

struct Response {
    // False when the answer did not come over HTTP (a file or data URL).
    bool isHttp = false;
    int status = -1;
    HeaderList headers;
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    bool isSuccess() const { return isHttp && status >= 200 && status <= 299; }
};

// Loading failures travel as pinora::Error in this domain. The codes are those of
// QNetworkReply::NetworkError, plus the few below of our own.
namespace errors {
inline const QString domain = QStringLiteral("network");
inline constexpr qint64 timedOut = 4;  // QNetworkReply::TimeoutError
inline constexpr qint64 cancelled = 5; // QNetworkReply::OperationCanceledError
inline constexpr qint64 bodyTooLarge = 1001;
inline constexpr qint64 lineTooLong = 1002;
inline constexpr qint64 unsupportedURL = 1003;
inline constexpr qint64 bodyIncomplete = 1004;
inline constexpr qint64 unaskedEncoding = 1005;

Error make(qint64 code, const QString& message);
bool isCancellation(const Error& error);
} // namespace errors

} // namespace pinora::http
