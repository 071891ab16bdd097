#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

namespace pinora {

// The backend's app configuration: maintenance state and the lowest supported builds.
struct AppConfigDTO {
    struct Maintenance {
        bool enabled = false;
        // A missing, non-string or unreadable value is simply absent.
        std::optional<QDateTime> estimatedEndAt;

        static Maintenance read(const QJsonValue& value, const QString& path);
    };

    // The backend keys the desktop build's minimum under the same platform name as
    // the phone app's; it is what the backend expects.
    static inline const QString platformKey = QStringLiteral("ios");

    Maintenance maintenance;
    QMap<QString, qint64> minSupportBuild;
    std::optional<qint64> passwordLoginMinBuildIos;

    static AppConfigDTO read(const QJsonValue& value, const QString& path);
};

} // namespace pinora
