/*
 * Appends one short text to a shared list for each call, so a test can compare the whole sequence
 * at once. Errors also go to a second list, with their details.
 */
#include "MemoryTelemetryReporter.h"

namespace pinora {

namespace {
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
// The id itself is written when set, so a user id spelled "none" reads the same as no id.
QString id(const std::optional<QString>& userID)
{
    return userID ? *userID : QStringLiteral("none");
}
} // namespace

void MemoryTelemetryReporter::setCrashCollectionEnabled(bool enabled)
{
    calls << QStringLiteral("crash.collection=") + flag(enabled);
}

void MemoryTelemetryReporter::setCrashUserID(const std::optional<QString>& userID)
{
    calls << QStringLiteral("crash.userID=") + id(userID);
}

void MemoryTelemetryReporter::recordError(const QString& domain, qint64 code,
                                          const QVariantMap& userInfo)
{
    // The bare word marks the error's place among the other calls.
    calls << QStringLiteral("record");
    records.append(Record{domain, code, userInfo});
}

void MemoryTelemetryReporter::setAnalyticsCollectionEnabled(bool enabled)
{
    calls << QStringLiteral("analytics.collection=") + flag(enabled);
}

void MemoryTelemetryReporter::setAnalyticsUserID(const std::optional<QString>& userID)
{
    calls << QStringLiteral("analytics.userID=") + id(userID);
}

} // namespace pinora
