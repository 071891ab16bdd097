/*
 * Turns network, JSON, POSIX, identity and database errors into the short codes by which sync work
 * decides what to do next, and sorts those codes into retryable, pass-stopping and expected ones.
 * A BackendError is unwrapped to the APIError, decoding error or plain Error it holds; a plain
 * Error is classified by its domain and, for network and POSIX errors, by its number too. The
 * logging variants run the same mapping, write one line and hand the code back, so a caller logs
 * and classifies in one call.
 */
#include "SyncErrorCode.h"

#include "HttpTypes.h"
#include "IdentityService.h"
#include "Log.h"
#include "LogFormat.h"
#include "PersistenceError.h"
#include "StrictJson.h"

#include <QNetworkReply>
#include <QSet>

#include <cerrno>

namespace pinora {

namespace {

// The domain and number an error shows in log lines. An APIError has no domain of its
// own; its status is what tells two of them apart.
QString logCode(const BackendError& error)
{
    if (const auto* api = error.api())
        return QStringLiteral("api:") + QString::number(api->httpStatus);
    if (const auto* other = error.other())
        return LogFormat::errorText(*other);
    // With the other two kinds ruled out the error must hold a decoding error, since the pointer
    // is used without a check.
    return LogFormat::errorText(error.decoding()->toError());
}

QString logFailure(const QString& code, const QString& step, const QString& detail)
{
    qCCritical(log::sync, "%s failed: %s [%s]", qUtf8Printable(step), qUtf8Printable(code),
               qUtf8Printable(detail));
    return code;
}

} // namespace

QString syncErrorCodeForNetworkError(qint64 networkErrorCode)
{
    using namespace SyncErrorCodes;
    switch (networkErrorCode) {
    case QNetworkReply::OperationCanceledError:
        return cancelled;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return offline;
    case QNetworkReply::TimeoutError:
        return timeout;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
        return unreachable;
    case QNetworkReply::SslHandshakeFailedError:
        return tls;
    // Numbers without a case above still get a retryable code, unlike a cancelled request or a
    // failed TLS handshake.
    default:
        return network;
    }
}

QString syncErrorCode(const APIError& error)
{
    return error.code;
}

QString syncErrorCode(const Error& error)
{
    using namespace SyncErrorCodes;
    if (error.domain == http::errors::domain)
        return syncErrorCodeForNetworkError(error.code);
    if (error.domain == json::DecodeError::domain)
        return decode;
    // A lease wait that was stopped ends with ECANCELED: the cancellation of this platform.
    if (error.domain == ErrorDomain::posix && error.code == ECANCELED)
        return cancelled;
    // EBUSY becomes store_busy, which is retried; another number, say EACCES, becomes unexpected,
    // which is not. ECANCELED must be caught before this line, or a stopped wait would count as
    // unexpected.
    if (error.domain == ErrorDomain::posix)
        return error.code == EBUSY ? storeBusy : unexpected;
    if (error.domain == IdentityService::errorDomain)
        return token;
    if (error.domain == PersistenceError::domain || error.domain == PersistenceError::sqliteDomain)
        return localStore;
    return unexpected;
}

QString syncErrorCode(const BackendError& error)
{
    if (const auto* api = error.api())
        return syncErrorCode(*api);
    if (error.decoding())
        return SyncErrorCodes::decode;
    return syncErrorCode(*error.other());
}

QString logSyncStepFailure(const BackendError& error, const QString& step)
{
    return logFailure(syncErrorCode(error), step, logCode(error));
}

QString logSyncStepFailure(const Error& error, const QString& step)
{
    return logFailure(syncErrorCode(error), step, LogFormat::errorText(error));
}

bool isRetryableSyncErrorCode(const QString& code)
{
    // These are literals, so a code changed in SyncErrorCodes must change here too or it silently
    // stops being retried.
    static const QSet<QString> retryable = {
        QStringLiteral("rate_limited"),
        QStringLiteral("network"),
        QStringLiteral("no_response"),
        QStringLiteral("offline"),
        QStringLiteral("timeout"),
        QStringLiteral("unreachable"),
        QStringLiteral("token"),
        QStringLiteral("blob_upload_failed"),
        QStringLiteral("blob_download_failed"),
        QStringLiteral("blob_not_ready"),
        QStringLiteral("store_busy"),
        // The server's listing did not advance; a later round asks again.
        QStringLiteral("sync_cursor_stuck"),
    };
    // False does not rule out a retry: SyncPass also asks for one when a pull meets an APIError of
    // status 500 or more, so a 502 with an unlisted code is tried again.
    return retryable.contains(code);
}

bool isPassStopCode(const std::optional<QString>& code)
{
    return code && *code == APIError::maintenanceCode;
}

bool isExpectedSyncErrorCode(const std::optional<QString>& code)
{
    using namespace SyncErrorCodes;
    // A missing code gives false. Expected and retryable are not opposites: offline is both.
    return code && (*code == authNotConfigured || *code == authRequired || *code == offline ||
                    *code == cancelled);
}

} // namespace pinora
