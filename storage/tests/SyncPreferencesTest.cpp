/*
 * Checks sync preferences kept in two places: a boolean in the app group's defaults suite, and two
 * marker files in the app group container, one for a pending sign-out and one for the owner of the
 * local data. Tests change a marker through the setter or as a raw file and read it the other way,
 * so file names and exact bytes are pinned along with the results. A container fixture has to
 * exist before a marker is touched. The owner cache belongs to the whole process, so its checks
 * run in a child process and the parent judges them by the exit code.
 */
#include "SyncPreferences.h"

#include "AppGroup.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

using namespace pinora;
using pinora::testing::fileBytes;
using pinora::testing::writeFile;

namespace {

const QString userA = QStringLiteral("user-a");
const QString userB = QStringLiteral("user-b");

QString markerIn(const pinora::testing::FreshContainer& container, const QString& name)
{
    return QDir(container.path()).filePath(name);
}

// Child: the owner cache, which once on stays on for the life of the process.
int ownerCacheChecks(const QStringList&)
{
    int failures = 0;
    // A failed check is printed and counted instead of ending the run, so later checks still
    // report. The count is what the child role returns, and the parent expects 0.
    const auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failures;
        }
    };
    const QString marker =
        QDir(AppGroup::containerPath().value()).filePath(SyncPreferences::localDataOwnerFileName);
    SyncPreferences::cacheLocalDataOwnerInThisProcess();

    // The setter itself fills the cache: the file then says "rewritten elsewhere", but the read
    // still gives user-a.
    check(SyncPreferences::setLocalDataOwner(userA).ok(), "set A");
    writeFile(marker, "rewritten elsewhere");
    check(SyncPreferences::readLocalDataOwner().value() == userA, "cached A outlives a rewrite");

    // A cached "no owner" has to differ from "nothing cached". The rewrite puts a file back, and
    // the read must still answer nullopt.
    check(SyncPreferences::setLocalDataOwner(std::nullopt).ok(), "set nil");
    writeFile(marker, "rewritten elsewhere");
    check(SyncPreferences::readLocalDataOwner().value() == std::nullopt, "cached nil");

    // A failed write leaves nothing cached: the next read goes to the file.
    QFile::remove(marker);
    // The file is removed first because mkpath cannot make a directory where a file stands. With a
    // directory at the marker's path, neither opening it for writing nor renaming a file over it
    // can succeed.
    check(QDir().mkpath(marker + QStringLiteral("/blocker")), "block the marker");
    check(!SyncPreferences::setLocalDataOwner(userB).ok(), "write onto a directory fails");
    // The directory must go before a file can take its place. If user-b or the earlier nullopt
    // were still cached, the next read would return that instead of the file's text.
    QDir(marker).removeRecursively();
    writeFile(marker, "from the file");
    check(SyncPreferences::readLocalDataOwner().value() == QStringLiteral("from the file"),
          "read after a failed write goes to the file");
    writeFile(marker, "changed again");
    check(SyncPreferences::readLocalDataOwner().value() == QStringLiteral("from the file"),
          "a read result is cached too");
    std::fflush(stdout);
    return failures;
}
PINORA_CHILD_ROLE("sync-owner-cache", ownerCacheChecks);

} // namespace

TEST(SyncPreferencesTest, AutoSyncIsOnUnlessABooleanSaysOtherwise)
{
    DefaultsSuite& suite = DefaultsSuites::appGroup();
    // Starts from an absent key, so the first read shows the default.
    suite.remove(SyncPreferences::autoSyncKey);
    EXPECT_TRUE(SyncPreferences::isAutoSyncEnabled());
    SyncPreferences::setAutoSyncEnabled(false);
    EXPECT_FALSE(SyncPreferences::isAutoSyncEnabled());
    // The key is spelled out instead of taken from autoSyncKey, so a change of the stored name
    // fails here.
    EXPECT_EQ(suite.boolValue(QStringLiteral("sync.autoEnabled")), false);
    // The text "false" replaces the stored boolean false. It is not a boolean, so the setting
    // falls back to on.
    suite.setString(SyncPreferences::autoSyncKey, QStringLiteral("false"));
    EXPECT_TRUE(SyncPreferences::isAutoSyncEnabled());
    SyncPreferences::setAutoSyncEnabled(true);
    EXPECT_TRUE(SyncPreferences::isAutoSyncEnabled());
}

TEST(SyncPreferencesTest, PendingSignOutConcernsItsUserOrAnyone)
{
    const pinora::testing::FreshContainer container;
    const QString marker = markerIn(container, QStringLiteral("sync.pendingSignOutUserID"));

    ASSERT_TRUE(SyncPreferences::setPendingSignOut(userA));
    EXPECT_EQ(fileBytes(marker), QByteArray("user-a"));
    EXPECT_EQ(SyncPreferences::readPendingSignOut().value(), userA);
    // With no user given, the question is whether anyone is signing out; with a user, only the one
    // named in the marker matches.
    EXPECT_TRUE(SyncPreferences::isSigningOut(std::nullopt));
    EXPECT_TRUE(SyncPreferences::isSigningOut(userA));
    EXPECT_FALSE(SyncPreferences::isSigningOut(userB));

    // Clearing removes the file instead of emptying it, because an empty file reads as an empty
    // user ID and would still count as a sign-out.
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(std::nullopt));
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(SyncPreferences::readPendingSignOut().value(), std::nullopt);
    for (const std::optional<QString>& user :
         {std::optional<QString>(), std::optional(userA), std::optional(userB)})
        EXPECT_FALSE(SyncPreferences::isSigningOut(user));
    EXPECT_TRUE(SyncPreferences::setPendingSignOut(std::nullopt)) << "no marker to remove";
}

TEST(SyncPreferencesTest, MarkerContentIsComparedExactly)
{
    const pinora::testing::FreshContainer container;
    const QString marker = markerIn(container, SyncPreferences::pendingSignOutFileName);

    // The line feed is not trimmed, so the marker names "user-a\n" and not user-a. It still counts
    // when no user is given.
    writeFile(marker, "user-a\n");
    EXPECT_FALSE(SyncPreferences::isSigningOut(userA));
    EXPECT_TRUE(SyncPreferences::isSigningOut(std::nullopt));

    // A null QString is still a value inside the optional, so this writes an empty marker and does
    // not clear it.
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(QString()));
    EXPECT_EQ(fileBytes(marker), QByteArray());
    EXPECT_EQ(SyncPreferences::readPendingSignOut().value(), QString());
    EXPECT_TRUE(SyncPreferences::isSigningOut(QString()));
    EXPECT_FALSE(SyncPreferences::isSigningOut(userA));
}

TEST(SyncPreferencesTest, UnreadableMarkerCountsAsSigningOut)
{
    const pinora::testing::FreshContainer container;
    // The bytes 0xff and 0xfe never occur in UTF-8, so the file can be read but not decoded.
    writeFile(markerIn(container, SyncPreferences::pendingSignOutFileName), "user-\xff\xfe");
    EXPECT_FALSE(SyncPreferences::readPendingSignOut().ok());
    // A failed read is answered with yes, even for a user the marker may not mean.
    EXPECT_TRUE(SyncPreferences::isSigningOut(userB));
}

TEST(SyncPreferencesTest, WithoutContainerEveryMarkerFails)
{
    const pinora::testing::NoContainer noContainer;
    const Result<std::optional<QString>> read = SyncPreferences::readPendingSignOut();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), posixError(ENOENT));
    EXPECT_FALSE(SyncPreferences::setPendingSignOut(userA).ok());
    // Clearing fails too, unlike clearing an absent marker in a container that exists.
    EXPECT_FALSE(SyncPreferences::setPendingSignOut(std::nullopt).ok());
    EXPECT_TRUE(SyncPreferences::isSigningOut(userA));
    EXPECT_FALSE(SyncPreferences::readLocalDataOwner().ok());
    EXPECT_FALSE(SyncPreferences::setLocalDataOwner(userA).ok());
}

// This process never turns the owner cache on, so each read sees the file.
TEST(SyncPreferencesTest, WithoutCacheEveryOwnerReadGoesToTheFile)
{
    const pinora::testing::FreshContainer container;
    const QString marker = markerIn(container, QStringLiteral("sync.localDataOwnerUserID"));
    EXPECT_EQ(SyncPreferences::readLocalDataOwner().value(), std::nullopt);
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(userA));
    EXPECT_EQ(fileBytes(marker), QByteArray("user-a"));
    EXPECT_EQ(SyncPreferences::readLocalDataOwner().value(), userA);
    writeFile(marker, "user-b");
    EXPECT_EQ(SyncPreferences::readLocalDataOwner().value(), userB);
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(std::nullopt));
    EXPECT_EQ(SyncPreferences::readLocalDataOwner().value(), std::nullopt);
}

TEST(SyncPreferencesTest, OwnerCacheServesReadsOnceOn)
{
    const pinora::testing::FreshContainer container;
    // The container has to be there first, since the child asks AppGroup for its marker path. The
    // child's output lists the checks that failed.
    const auto child = pinora::testing::runChild(QStringLiteral("sync-owner-cache"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
}
