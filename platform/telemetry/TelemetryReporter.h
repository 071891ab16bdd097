#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace pinora {

// What the program may ask of a crash and analytics reporter. Pinora has no collection
// service: the one implementation writes what it is given to the log, and nothing leaves
// the machine. The program reaches it only through CrashReporting and AnalyticsService.
class TelemetryReporter {
public:
    virtual ~TelemetryReporter() = default;

    virtual void setCrashCollectionEnabled(bool enabled) = 0;
    virtual void setCrashUserID(const std::optional<QString>& userID) = 0;
    // A non-fatal error: the bare domain and code, and the entries given with it.
    virtual void recordError(const QString& domain, qint64 code, const QVariantMap& userInfo) = 0;

    virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
    virtual void setAnalyticsUserID(const std::optional<QString>& userID) = 0;
};

} // namespace pinora
