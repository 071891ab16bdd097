/*
 * Turns the values compiled into the program into the texts shown for its name and version. Each
 * lookup goes through infoValue, so missing, blank and non-string entries all fall back the same
 * way, and the static functions can be given any map in place of the built-in one.
 */
#include "AppInfo.h"

#include "TextHelpers.h"

namespace pinora {
namespace {

const QString displayNameKey = QStringLiteral("displayName");
const QString nameKey = QStringLiteral("name");
const QString versionKey = QStringLiteral("version");
const QString buildNumberKey = QStringLiteral("buildNumber");
const QString environmentKey = QStringLiteral("APP_ENVIRONMENT");

const QString missingPart = QStringLiteral("\u2014");

} // namespace

QVariantMap AppInfo::builtInInfo()
{
    // QStringLiteral needs string literals, so each of these macros must be defined with its
    // quotes.
    return {
        {displayNameKey, QStringLiteral(PINORA_DISPLAY_NAME)},
        {nameKey, QStringLiteral(PINORA_BUNDLE_NAME)},
        {versionKey, QStringLiteral(PINORA_SHORT_VERSION)},
        {buildNumberKey, QStringLiteral(PINORA_BUILD_NUMBER)},
        {environmentKey, QStringLiteral(PINORA_APP_ENVIRONMENT)},
    };
}

std::optional<QString> AppInfo::infoValue(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    // A missing key gives an invalid variant, which fails this test too, as does a number such as
    // 57.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    const QString trimmed = withoutSurroundingWhitespace(text).toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString AppInfo::displayName(const QVariantMap& info)
{
    if (auto name = infoValue(info, displayNameKey))
        return *name;
    if (auto name = infoValue(info, nameKey))
        return *name;
    return QStringLiteral("Pinora");
}

QString AppInfo::version(const QVariantMap& info)
{
    // Passing both parts in one arg call keeps a "%2" inside the version from being replaced.
    return QStringLiteral("%1 (%2)").arg(infoValue(info, versionKey).value_or(missingPart),
                                         infoValue(info, buildNumberKey).value_or(missingPart));
}

QString AppInfo::versionLabel(const QVariantMap& info)
{
    // Lower-casing makes "Production" count as production; an absent environment does as well.
    const QString environment =
        infoValue(info, environmentKey).value_or(QStringLiteral("prod")).toLower();
    const QString base = version(info);
    if (environment.isEmpty() || environment == QLatin1String("prod") ||
        environment == QLatin1String("production"))
        return base;
    // For version "2.1.0", build "57" and environment "Staging" this gives "2.1.0 (57) (staging)".
    return QStringLiteral("%1 (%2)").arg(base, environment);
}

QString AppInfo::supportEmail()
{
    return QStringLiteral(PINORA_SUPPORT_EMAIL);
}

} // namespace pinora
