#pragma once

#include "TelemetryReporter.h"

#include <QLoggingCategory>

namespace pinora {

// Writes every switch and record to the "telemetry" log category, with the error's domain
// and code; collection stays a flag of this object. Nothing is sent anywhere.
class LogTelemetryReporter final : public TelemetryReporter {
public:
    void setCrashCollectionEnabled(bool enabled) override;
    void setCrashUserID(const std::optional<QString>& userID) override;
    void recordError(const QString& domain, qint64 code, const QVariantMap& userInfo) override;
    void setAnalyticsCollectionEnabled(bool enabled) override;
    void setAnalyticsUserID(const std::optional<QString>& userID) override;

    static const QLoggingCategory& category();

private:
    bool m_crashCollection = false;
    bool m_analyticsCollection = false;
};

} // namespace pinora
