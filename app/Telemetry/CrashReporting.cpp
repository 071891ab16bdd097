/*
 * Sends crash and analytics calls to one process-wide reporter, looked up anew on each call, so a
 * replacement set later receives only the calls that follow.
 */
#include "CrashReporting.h"

#include "LogTelemetryReporter.h"

#include <QVariantMap>

namespace pinora {

namespace {
TelemetryReporter* replacement = nullptr;
} // namespace

void Telemetry::setReporter(TelemetryReporter* reporter)
{
    replacement = reporter;
}

TelemetryReporter& Telemetry::reporter()
{
    // Built on the first call, even while a replacement is set, then shared by later callers.
    static LogTelemetryReporter log;
    return replacement ? *replacement : log;
}

void CrashReporting::configure(bool enabled)
{
    // Collection that an earlier call switched on stays on.
    if (!enabled)
        return;
    TelemetryReporter& reporter = Telemetry::reporter();
    reporter.setCrashCollectionEnabled(true);
    reporter.setCrashUserID(std::nullopt);
}

void CrashReporting::record(const Error& error, const char* context)
{
    // The label is copied here, so the caller's pointer need only last for this call.
    const QVariantMap userInfo{{QStringLiteral("context"), QString::fromLatin1(context)}};
    Telemetry::reporter().recordError(error.domain, error.code, userInfo);
}

void AnalyticsService::configure(bool enabled)
{
    if (!enabled)
        return;
    TelemetryReporter& reporter = Telemetry::reporter();
    reporter.setAnalyticsCollectionEnabled(true);
    reporter.setAnalyticsUserID(std::nullopt);
}

} // namespace pinora
