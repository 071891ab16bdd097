/*
 * Checks where shared files are exported and how they are cleaned up, using real directories,
 * permissions and links. The paths come from environment variables, so these are redirected to
 * temporary directories before ShareExports is called. root() prepares the private parent
 * directory but leaves the export root to be made by whoever writes there. removeAll deletes an
 * export root and also sweeps stale items beside it; it runs asynchronously, so the tests wait for
 * its future before looking at the disk.
 */
#include "ShareExports.h"

#include "TestSupport.h"
#include "support/ContainerFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pinora;
using pinora::testing::fileBytes;
using pinora::testing::ScopedEnvironment;
using pinora::testing::writeFile;

namespace {

const QString bundle = QStringLiteral("com.brackwell.Pinora");

// Members initialise in declaration order: runtime must come first, since the environment override
// and privateDir are both built from it. gtest makes a new fixture object for each test, so the
// override is in place before the test body runs.
class ShareExportsTest : public ::testing::Test {
protected:
    const QString runtime = pinora::testing::makeTempDir(QStringLiteral("runtime"));
    ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", runtime};
    const QString privateDir = runtime + QLatin1Char('/') + bundle;
};

} // namespace

TEST_F(ShareExportsTest, RootLiesInAPrivateDirectoryOfTheRuntimeDirectory)
{
    EXPECT_EQ(ShareExports::root(), privateDir + QStringLiteral("/share-exports"));
    struct stat status {};
    // The earlier root() call made this directory. lstat is used so that a symbolic link in its
    // place would not pass for a directory.
    ASSERT_EQ(::lstat(QFile::encodeName(privateDir).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_FALSE(QFileInfo::exists(ShareExports::root())) << "root is the writer's to make";
}

TEST_F(ShareExportsTest, PrivateDirectoryThatWasTooOpenIsClosed)
{
    ASSERT_TRUE(QDir().mkpath(privateDir));
    // mkpath applies the umask, so the mode is set explicitly to make sure the directory starts
    // out open to group and others.
    ASSERT_EQ(::chmod(QFile::encodeName(privateDir).constData(), 0755), 0);
    // Called for its side effect: asking for the root tightens a private directory that already
    // exists.
    ShareExports::root();
    EXPECT_EQ(QFileInfo(privateDir).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// A plain TEST, because the fixture would supply the very runtime directory that has to be absent
// here.
TEST(ShareExportsFallbackTest, WithoutRuntimeDirectoryTheCacheDirectoryServes)
{
    const QString cache = pinora::testing::makeTempDir(QStringLiteral("cache"));
    const ScopedEnvironment cacheHome("XDG_CACHE_HOME", cache);
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QString());
    EXPECT_EQ(ShareExports::root(), cache + QLatin1Char('/') + bundle + "/share-exports");
}

TEST_F(ShareExportsTest, ShareDirectoryIsNamedByTheUpperCaseIdentifier)
{
    const QUuid share = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    // The base is only joined into the path here, so it need not exist. The identifier is written
    // without braces.
    EXPECT_EQ(ShareExports::directory(share, QStringLiteral("/base")),
              QStringLiteral("/base/6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
}

TEST_F(ShareExportsTest, RemoveAllOfAMissingBaseStillSweeps)
{
    // Called to make the private directory, so that the stale file can be written into it; the
    // export root stays missing.
    ShareExports::temporaryDirectory();
    const QString stale =
        privateDir + QStringLiteral("/share-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeFile(stale, "old");
    // A missing base must not end the work early, since the stale item lies beside the base and
    // not inside it.
    ShareExports::removeAll(privateDir + QStringLiteral("/share-exports")).waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(stale));
}

TEST_F(ShareExportsTest, RemoveAllTakesTheRootButLeavesWhatLinksPointAt)
{
    const QString outside = pinora::testing::makeTempDir(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/precious"), "keep");
    const QString root = ShareExports::root();
    const QString share = ShareExports::directory(QUuid::createUuid(), root);
    // mkpath also makes the root on the way, as root() returned just its path.
    ASSERT_TRUE(QDir().mkpath(share));
    writeFile(share + QStringLiteral("/card.txt"), "shared text");
    ASSERT_TRUE(QFile::link(outside, share + QStringLiteral("/link")));

    ShareExports::removeAll(root).waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(fileBytes(outside + QStringLiteral("/precious")), QByteArray("keep"));

    // A root that is itself a link goes as a link.
    ASSERT_TRUE(QFile::link(outside, root));
    // The link could be made at this path because the first removal took the root itself and not
    // just its contents.
    ShareExports::removeAll(root).waitForFinished();
    // isSymLink looks at the entry itself, so a link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(QFileInfo(root).isSymLink());
    EXPECT_EQ(fileBytes(outside + QStringLiteral("/precious")), QByteArray("keep"));
}

TEST_F(ShareExportsTest, SweepRemovesOnlyShareItemsNamedByAUuid)
{
    const QString outside = pinora::testing::makeTempDir(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/precious"), "keep");
    const QString tmp = ShareExports::temporaryDirectory();
    const QString lower = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString upper = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString linked = QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Three kinds of item must go: a file, a directory with contents and a link, with the
    // identifier in either case.
    writeFile(tmp + "/share-" + lower, "file");
    ASSERT_TRUE(QDir().mkpath(tmp + "/share-" + upper + "/inner"));
    ASSERT_TRUE(QFile::link(outside, tmp + "/share-" + linked));
    // The export root shares the prefix of stale items, and what follows it is not a UUID, so a
    // sweep must leave it.
    ASSERT_TRUE(QDir().mkpath(tmp + "/share-exports"));
    // Each name breaks the pattern in one way: no UUID, text before the prefix, text after the
    // UUID, or braces. QUuid itself parses the braced form, so parsing alone would not be enough
    // to reject it.
    for (const QString& kept : {QStringLiteral("share-photo"), "my-share-" + lower,
                                "share-" + lower + ".txt", "share-{" + lower + "}"})
        writeFile(tmp + QLatin1Char('/') + kept, "kept");
    // Same names outside the private directory belong to others.
    writeFile(runtime + "/share-" + lower, "someone else's");

    ShareExports::sweepStaleItems();

    // The whole directory is compared, so both an item left behind and one removed by mistake fail
    // the test.
    QStringList left = QDir(tmp).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    // Sorted on both sides: where the random identifier falls among the fixed names varies.
    QStringList expected{"my-share-" + lower, "share-" + lower + ".txt",
                         QStringLiteral("share-exports"), QStringLiteral("share-photo"),
                         "share-{" + lower + "}"};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(fileBytes(outside + QStringLiteral("/precious")), QByteArray("keep"));
    EXPECT_EQ(fileBytes(runtime + "/share-" + lower), QByteArray("someone else's"));
}
