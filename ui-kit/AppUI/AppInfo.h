#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pinora {

// What the running program calls itself, its version, the build environment it was made
// for and the support address. The values are fixed when the program is built (CMake:
// the project version, PINORA_BUILD_NUMBER, PINORA_APP_ENVIRONMENT, PINORA_SUPPORT_EMAIL)
// and read through one rule, as keys of an information dictionary:
// "displayName", "name", "version", "buildNumber"
// and "APP_ENVIRONMENT". A value counts when it is a string that is not blank.
class AppInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString displayName READ currentDisplayName CONSTANT)
    Q_PROPERTY(QString version READ currentVersion CONSTANT)
    Q_PROPERTY(QString versionLabel READ currentVersionLabel CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)

public:
    explicit AppInfo(QObject* parent = nullptr) : QObject(parent) {}

    // The values this build was made with.
    static QVariantMap builtInInfo();

    // The trimmed string under `key`; nothing when missing, not a string, or blank.
    static std::optional<QString> infoValue(const QVariantMap& info, const QString& key);

    // Display name, else bundle name, else "Pinora".
    static QString displayName(const QVariantMap& info);
    // "2.1.0 (57)"; a missing part reads "—".
    static QString version(const QVariantMap& info);
    // The version, then " (<environment>)" unless the build is for production.
    static QString versionLabel(const QVariantMap& info);
    static QString supportEmail();

    QString currentDisplayName() const { return displayName(builtInInfo()); }
    QString currentVersion() const { return version(builtInInfo()); }
    QString currentVersionLabel() const { return versionLabel(builtInInfo()); }
};

} // namespace pinora
