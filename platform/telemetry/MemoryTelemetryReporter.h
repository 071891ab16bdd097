/*
 * A reporter that sends nothing and holds what it was told in two public lists, which a test reads
 * directly.
 */
#pragma once

#include "TelemetryReporter.h"

#include <QList>
#include <QStringList>

namespace pinora {

// Keeps every call, in order, for tests.
class MemoryTelemetryReporter final : public TelemetryReporter {
public:
    // The arguments of one recordError call, unchanged.
    struct Record {
        QString domain;
        qint64 code = 0;
        QVariantMap userInfo;
    };

    void setCrashCollectionEnabled(bool enabled) override;
    void setCrashUserID(const std::optional<QString>& userID) override;
    void recordError(const QString& domain, qint64 code, const QVariantMap& userInfo) override;
    void setAnalyticsCollectionEnabled(bool enabled) override;
    void setAnalyticsUserID(const std::optional<QString>& userID) override;

    // "crash.collection=true", "crash.userID=none", "record", "analytics.collection=true", …
    QStringList calls;
    // The nth entry belongs to the nth "record" in calls.
    QList<Record> records;
};

} // namespace pinora
