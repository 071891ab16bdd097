/*
 * Checks how the presence of the widget follows from record files, one JSON file for each instance
 * in the container's widgets directory. recordInstance writes a file, removeInstance deletes it,
 * and isInstalled says true while at least one valid record is left. The answer has a third value,
 * nullopt, for records that cannot be looked up, so that "not installed" is never claimed without
 * having looked.
 */
#include "WidgetInstallation.h"

#include "TestSupport.h"
#include "support/ContainerFixtures.h"

#include <gtest/gtest.h>

#include <QDir>

namespace pinora {
namespace {

// isInstalled is a coroutine; waitFor runs the event loop until it has finished, which lets the
// tests compare a plain value.
std::optional<bool> installed()
{
    return QCoro::waitFor(WidgetInstallation::isInstalled());
}

TEST(WidgetInstallation, FollowsTheRecordsOfTheWidgetProgram)
{
    testing::FreshContainer container;
    // The widgets directory does not exist yet, which counts as no widget and not as an error.
    EXPECT_EQ(installed(), false);

    // Both instances have the same kind, so only the identifier keeps their records apart.
    const WidgetInstallation::Instance first{QUuid::createUuid(),
                                             QStringLiteral("QuickCopyWidget")};
    const WidgetInstallation::Instance second{QUuid::createUuid(),
                                              QStringLiteral("QuickCopyWidget")};
    ASSERT_TRUE(WidgetInstallation::recordInstance(first));
    ASSERT_TRUE(WidgetInstallation::recordInstance(second));
    EXPECT_EQ(installed(), true);
    const auto listed = WidgetInstallation::instances();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), 2);
    EXPECT_TRUE(listed->contains(first));

    ASSERT_TRUE(WidgetInstallation::removeInstance(first.id));
    EXPECT_EQ(installed(), true);
    ASSERT_TRUE(WidgetInstallation::removeInstance(second.id));
    // Removing an instance that is already gone succeeds.
    EXPECT_TRUE(WidgetInstallation::removeInstance(second.id));
    EXPECT_EQ(installed(), false);
}

TEST(WidgetInstallation, RecordFileIsNamedByTheInstance)
{
    testing::FreshContainer container;
    const QUuid id = QUuid::fromString(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
    ASSERT_TRUE(WidgetInstallation::recordInstance({id, QStringLiteral("QuickCopyWidget")}));
    // The file name has the identifier in upper case and without braces, although it was given in
    // lower case.
    const QString path =
        container.path() + QStringLiteral("/widgets/0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.json");
    EXPECT_EQ(testing::fileBytes(path), QByteArray(R"({"kind":"QuickCopyWidget"})"));
}

TEST(WidgetInstallation, WhatIsNoRecordDoesNotCount)
{
    testing::FreshContainer container;
    const QString dir = container.path() + QStringLiteral("/widgets");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Good content under a name that is no identifier. The next file has a proper identifier but
    // ends in .tmp, like a write not yet finished.
    testing::writeFile(dir + QStringLiteral("/notes.json"), R"({"kind":"QuickCopyWidget"})");
    testing::writeFile(dir + QLatin1Char('/') + id + QStringLiteral(".json.tmp"),
                       R"({"kind":"QuickCopyWidget"})");
    // A proper name with JSON that breaks off.
    testing::writeFile(dir + QLatin1Char('/') + id + QStringLiteral(".json"), "{\"kind\":");
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Valid JSON, but the kind is empty.
    testing::writeFile(dir + QLatin1Char('/') + other + QStringLiteral(".json"), R"({"kind":""})");
    // A directory that bears the name of a record.
    ASSERT_TRUE(QDir().mkpath(dir + QLatin1Char('/') +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                              QStringLiteral(".json")));
    // Bad entries are passed over one by one, so the answer is a definite false and not nullopt.
    EXPECT_EQ(installed(), false);
}

TEST(WidgetInstallation, UnreadableRecordsGiveNoAnswer)
{
    {
        testing::FreshContainer container;
        // With a file where the directory belongs, the records cannot be listed. Unlike a missing
        // directory, this gives no answer.
        testing::writeFile(container.path() + QStringLiteral("/widgets"), "a file");
        EXPECT_EQ(installed(), std::nullopt);
    }
    {
        testing::NoContainer container;
        EXPECT_EQ(installed(), std::nullopt);
        EXPECT_FALSE(WidgetInstallation::recordInstance(
            {QUuid::createUuid(), QStringLiteral("QuickCopyWidget")}));
    }
}

} // namespace
} // namespace pinora
