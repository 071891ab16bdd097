#pragma once

#include "BackendError.h"
#include "Error.h"

#include <QString>

#include <optional>

// The vocabulary in which sync work reports failures: every error that reaches the
// sync state becomes one snake_case code, and the engine, the pass and the status
// display decide by the code alone.
namespace pinora {

namespace SyncErrorCodes {
inline const QString cancelled = QStringLiteral("cancelled");
inline const QString decode = QStringLiteral("decode");
inline const QString storeBusy = QStringLiteral("store_busy");
inline const QString token = QStringLiteral("token");
inline const QString localStore = QStringLiteral("local_store");
inline const QString offline = QStringLiteral("offline");
inline const QString timeout = QStringLiteral("timeout");
inline const QString unreachable = QStringLiteral("unreachable");
inline const QString tls = QStringLiteral("tls");
inline const QString network = QStringLiteral("network");
inline const QString unexpected = QStringLiteral("unexpected");
inline const QString authRequired = QStringLiteral("auth_required");
inline const QString authNotConfigured = QStringLiteral("auth_not_configured");
} // namespace SyncErrorCodes

// The code of a failure. An APIError keeps its own code whatever its status.
QString syncErrorCode(const BackendError& error);
QString syncErrorCode(const Error& error);
QString syncErrorCode(const APIError& error);

// The code of a loading failure of the http layer, by its QNetworkReply error number.
QString syncErrorCodeForNetworkError(qint64 networkErrorCode);

// Logs "<step> failed: <code> [<domain>:<number>]" at error level on the sync category
// and returns the code.
QString logSyncStepFailure(const BackendError& error, const QString& step);
QString logSyncStepFailure(const Error& error, const QString& step);

// A failed round with this code is tried again after a back-off.
bool isRetryableSyncErrorCode(const QString& code);
// The code ends a pass at once: only "maintenance_mode".
bool isPassStopCode(const std::optional<QString>& code);
// The code is a state the user is in rather than a failure to report.
bool isExpectedSyncErrorCode(const std::optional<QString>& code);

} // namespace pinora
