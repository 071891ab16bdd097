/*
 * Checks how the application's name, version and environment label are made from a map of build
 * values. Most tests pass a small map of their own, so each fallback can be seen alone; the last
 * one reads the map the build supplies.
 */
#include "AppInfo.h"

#include <gtest/gtest.h>

namespace pinora {
namespace {

const QString emDash = QStringLiteral("\u2014");

TEST(AppInfo, DisplayNameFallsBackThroughBundleNameToProductName)
{
    // A display name of blanks counts as missing, so the bundle name is used; with neither, the
    // fixed product name. A usable name is trimmed.
    EXPECT_EQ(
        AppInfo::displayName({{QStringLiteral("displayName"), QStringLiteral("  ")},
                              {QStringLiteral("name"), QStringLiteral("Pinora Dev")}}),
        QStringLiteral("Pinora Dev"));
    EXPECT_EQ(AppInfo::displayName({}), QStringLiteral("Pinora"));
    EXPECT_EQ(AppInfo::displayName(
                  {{QStringLiteral("displayName"), QStringLiteral("\n Pinora Beta \t")}}),
              QStringLiteral("Pinora Beta"));
}

TEST(AppInfo, VersionWritesMissingPartsAsDashes)
{
    const QString shortKey = QStringLiteral("version");
    const QString buildKey = QStringLiteral("buildNumber");
    EXPECT_EQ(
        AppInfo::version({{shortKey, QStringLiteral("2.1.0")}, {buildKey, QStringLiteral("57")}}),
        QStringLiteral("2.1.0 (57)"));
    EXPECT_EQ(AppInfo::version({{shortKey, QStringLiteral("3.0")}}),
              QStringLiteral("3.0 (%1)").arg(emDash));
    // arg() replaces every %1, so both the version and the build number are expected as dashes.
    EXPECT_EQ(AppInfo::version({}), QStringLiteral("%1 (%1)").arg(emDash));
    // A number is not a string: it counts as missing.
    EXPECT_EQ(AppInfo::version({{shortKey, QStringLiteral("2.1.0")}, {buildKey, 57}}),
              QStringLiteral("2.1.0 (%1)").arg(emDash));
}

TEST(AppInfo, VersionLabelNamesEveryEnvironmentButProduction)
{
    const QVariantMap base{{QStringLiteral("version"), QStringLiteral("2.1.0")},
                           {QStringLiteral("buildNumber"), QStringLiteral("57")}};
    struct Case {
        QVariant environment;
        QString label;
    };
    // An absent or blank value, prod, and production in mixed case add no suffix. Other values are
    // trimmed and lower-cased first, so Beta gives (beta).
    const Case cases[] = {
        {QVariant(), QStringLiteral("2.1.0 (57)")},
        {QStringLiteral("  PrOdUcTiOn \n"), QStringLiteral("2.1.0 (57)")},
        {QStringLiteral("prod"), QStringLiteral("2.1.0 (57)")},
        {QStringLiteral("   "), QStringLiteral("2.1.0 (57)")},
        {QStringLiteral("Beta"), QStringLiteral("2.1.0 (57) (beta)")},
        {QStringLiteral(" staging "), QStringLiteral("2.1.0 (57) (staging)")},
    };
    for (const Case& c : cases) {
        QVariantMap info = base;
        // An invalid QVariant stands for a map without the key, which differs from a key holding
        // blanks.
        if (c.environment.isValid())
            info.insert(QStringLiteral("APP_ENVIRONMENT"), c.environment);
        EXPECT_EQ(AppInfo::versionLabel(info), c.label) << c.environment.toString().toStdString();
    }
}

TEST(AppInfo, BuiltInValuesComeFromTheBuild)
{
    const QVariantMap info = AppInfo::builtInInfo();
    EXPECT_EQ(AppInfo::displayName(info), QStringLiteral("Pinora"));
    // The match ends at the opening bracket, so the build number may be anything.
    EXPECT_TRUE(
        AppInfo::version(info).startsWith(QStringLiteral(PINORA_TEST_PROJECT_VERSION " (")));
    EXPECT_TRUE(AppInfo::supportEmail().contains(QLatin1Char('@')));
}

} // namespace
} // namespace pinora
