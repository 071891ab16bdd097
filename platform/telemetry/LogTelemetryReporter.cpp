/*
 * Turns each reporting call into one line of a logging category, and keeps the two collection
 * switches as flags. An error is logged whichever way the switches stand.
 */
#include "LogTelemetryReporter.h"

#include "Log.h"

namespace pinora {

namespace {
// Only whether an identifier is set is written: an identifier is the user's own.
const char* describe(const std::optional<QString>& userID)
{
    return userID ? "set" : "none";
}
} // namespace

const QLoggingCategory& LogTelemetryReporter::category()
{
    // QLoggingCategory keeps the pointer it is given, not a copy of the name, so the bytes are
    // static too and are built before the category.
    static const QByteArray name = log::categoryName("telemetry");
    static const QLoggingCategory category(name.constData());
    return category;
}

void LogTelemetryReporter::setCrashCollectionEnabled(bool enabled)
{
    m_crashCollection = enabled;
    qCInfo(category(), "crash collection %s", enabled ? "on" : "off");
}

void LogTelemetryReporter::setCrashUserID(const std::optional<QString>& userID)
{
    qCInfo(category(), "crash user id %s", describe(userID));
}

void LogTelemetryReporter::recordError(const QString& domain, qint64 code,
                                       const QVariantMap& userInfo)
{
    const QString context = userInfo.value(QStringLiteral("context")).toString();
    // Of userInfo just the "context" entry is written; without one, domain "net" and code 5 read
    // "non-fatal error () [net:5]".
    qCWarning(category(), "non-fatal error (%s) [%s:%lld]", qUtf8Printable(context),
              qUtf8Printable(domain), static_cast<long long>(code));
}

void LogTelemetryReporter::setAnalyticsCollectionEnabled(bool enabled)
{
    m_analyticsCollection = enabled;
    qCInfo(category(), "analytics collection %s", enabled ? "on" : "off");
}

void LogTelemetryReporter::setAnalyticsUserID(const std::optional<QString>& userID)
{
    qCInfo(category(), "analytics user id %s", describe(userID));
}

} // namespace pinora
