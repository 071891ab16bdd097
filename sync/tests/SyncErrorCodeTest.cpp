/*
 * Holds the tables that say which short code a failure becomes, how each code is treated and how a
 * failed step is logged. The strings syncErrorCode returns in the first test are the ones the
 * second hands to the classification functions, so a renamed code has to change in both tables.
 * The log test shows the same code being returned to the caller and written to the log.
 */
#include "SyncErrorCode.h"

#include "HttpTypes.h"
#include "IdentityService.h"
#include "PersistenceError.h"
#include "StrictJson.h"
#include "TestSupport.h"

#include <QNetworkReply>

#include <gtest/gtest.h>

#include <cerrno>

using namespace pinora;

namespace {

// Makes a failure of the transport layer. The code is a plain number because Qt's network errors
// and the http layer's own ones, such as bodyTooLarge, both pass through here.
BackendError loading(qint64 code)
{
    return BackendError(http::errors::make(code, QStringLiteral("loading failed")));
}

} // namespace

TEST(SyncErrorCode, EveryKindOfFailureReducesToItsCode)
{
    struct Case {
        BackendError error;
        const char* code;
    };
    // Neighbouring rows mark the borders. A missing or lost connection is "offline", while a host
    // that cannot be found or refuses is "unreachable". Of the POSIX errors shown, EBUSY and
    // ECANCELED have codes of their own; ETIMEDOUT gives "unexpected", because "timeout" is for
    // the transport's own timeout.
    const Case cases[] = {
        // An APIError is its own code, whatever its status.
        {APIError{QStringLiteral("not_found"), 404, std::nullopt}, "not_found"},
        {APIError{QStringLiteral("http_502"), 502, std::nullopt}, "http_502"},
        {APIError{QStringLiteral("maintenance_mode"), 503, std::nullopt}, "maintenance_mode"},
        {APIError{QStringLiteral("auth_required"), -1, std::nullopt}, "auth_required"},
        {APIError{QStringLiteral("rate_limited"), 429, std::nullopt}, "rate_limited"},
        {loading(QNetworkReply::OperationCanceledError), "cancelled"},
        {loading(QNetworkReply::TimeoutError), "timeout"},
        {loading(QNetworkReply::TemporaryNetworkFailureError), "offline"},
        {loading(QNetworkReply::NetworkSessionFailedError), "offline"},
        {loading(QNetworkReply::RemoteHostClosedError), "offline"},
        {loading(QNetworkReply::BackgroundRequestNotAllowedError), "offline"},
        {loading(QNetworkReply::HostNotFoundError), "unreachable"},
        {loading(QNetworkReply::ConnectionRefusedError), "unreachable"},
        {loading(QNetworkReply::SslHandshakeFailedError), "tls"},
        {loading(QNetworkReply::ProtocolFailure), "network"},
        {loading(QNetworkReply::TooManyRedirectsError), "network"},
        {loading(http::errors::bodyTooLarge), "network"},
        {BackendError(json::DecodeError{json::DecodeError::Kind::keyNotFound, QStringLiteral("id"),
                                        QStringLiteral("missing")}),
         "decode"},
        {BackendError(posixError(EBUSY)), "store_busy"},
        {BackendError(posixError(ENOENT)), "unexpected"},
        {BackendError(posixError(ECANCELED)), "cancelled"},
        {BackendError(posixError(ETIMEDOUT)), "unexpected"},
        {BackendError(Error{IdentityService::errorDomain, 17020, QStringLiteral("no token")}),
         "token"},
        {BackendError(Error{PersistenceError::sqliteDomain, 13, QStringLiteral("full")}),
         "local_store"},
        {BackendError(PersistenceError::make(PersistenceError::saveNotAllowed, {})), "local_store"},
        {BackendError(Error{QStringLiteral("keychain"), 3, {}}), "unexpected"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(syncErrorCode(c.error), QString::fromLatin1(c.code))
            << c.error.description().toStdString();
        // A failure that wraps a plain Error must give the same code through the overload taking
        // that Error. Rows with an APIError have none and skip this check.
        if (const Error* other = c.error.other()) {
            EXPECT_EQ(syncErrorCode(*other), QString::fromLatin1(c.code));
        }
    }
}

// The three questions are independent. "offline" is both worth a retry and expected, "cancelled"
// is expected but not retried, and "timeout" is retried but not expected. In this table
// "maintenance_mode" alone stops a pass.
TEST(SyncErrorCode, ClassificationTables)
{
    struct Case {
        const char* code;
        bool retryable;
        bool expected;
        bool stopsPass;
    };
    const Case cases[] = {
        {"cancelled", false, true, false},
        {"decode", false, false, false},
        {"store_busy", true, false, false},
        {"token", true, false, false},
        {"local_store", false, false, false},
        {"offline", true, true, false},
        {"timeout", true, false, false},
        {"unreachable", true, false, false},
        {"tls", false, false, false},
        {"network", true, false, false},
        {"unexpected", false, false, false},
        {"maintenance_mode", false, false, true},
        {"auth_required", false, true, false},
        {"auth_not_configured", false, true, false},
        {"rate_limited", true, false, false},
        {"no_response", true, false, false},
        {"blob_upload_failed", true, false, false},
        {"blob_download_failed", true, false, false},
        {"blob_not_ready", true, false, false},
        {"not_found", false, false, false},
        {"http_500", false, false, false},
        {"validation_failed", false, false, false},
        {"payload_too_large", false, false, false},
        {"missing_local_image", false, false, false},
        {"content_not_downloaded", false, false, false},
        {"blob_ticket_missing", false, false, false},
        // Codes compare exactly.
        {"Offline", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(isRetryableSyncErrorCode(code), c.retryable) << c.code;
        EXPECT_EQ(isExpectedSyncErrorCode(code), c.expected) << c.code;
        EXPECT_EQ(isPassStopCode(code), c.stopsPass) << c.code;
    }
    // Having no code at all is neither expected nor a reason to stop.
    EXPECT_FALSE(isExpectedSyncErrorCode(std::nullopt));
    EXPECT_FALSE(isPassStopCode(std::nullopt));
}

TEST(SyncErrorCode, AFailedStepIsLoggedOnceWithCodeAndDomain)
{
    // Static because a Qt message handler is a plain function pointer, so the lambda below cannot
    // capture a local. It outlives the test and is therefore emptied first.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            // Keeps critical messages whose category ends in ".sync". Anything else logged while
            // the handler is installed is dropped.
            if (type == QtCriticalMsg && QByteArray(context.category).endsWith(".sync"))
                messages.append(message);
        });
    const QString busy =
        logSyncStepFailure(BackendError(posixError(EBUSY)), QStringLiteral("sync lease"));
    const QString missing =
        logSyncStepFailure(BackendError(APIError{QStringLiteral("not_found"), 404, std::nullopt}),
                           QStringLiteral("pull"));
    // The former handler is put back before the checks, so it is restored whatever they find.
    qInstallMessageHandler(previous);

    EXPECT_EQ(busy, QStringLiteral("store_busy"));
    EXPECT_EQ(missing, QStringLiteral("not_found"));
    // The brackets hold the domain and number of the cause, plus the system's text for a POSIX
    // error. 16 and its wording are what Linux gives for EBUSY. For an APIError the status takes
    // the number's place.
    EXPECT_EQ(messages, QStringList({QStringLiteral("sync lease failed: store_busy [posix:16: Device or resource busy]"),
                                     QStringLiteral("pull failed: not_found [api:404]")}));
}
