/*
 * Checks that the app group container is created on demand under XDG_DATA_HOME, is closed to other
 * users, and is reported absent when it can't be made. The fixture points the variable at a new
 * temporary directory before each of its cases and sets it again afterwards. The defaults suite is
 * tested without that fixture.
 */
#include "AppGroup.h"
#include "DefaultsSuite.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pinora;

namespace {

// Each case gets its own XDG_DATA_HOME so that creation can be watched from scratch.
class AppGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = qgetenv("XDG_DATA_HOME");
        m_dataHome = pinora::testing::makeTempDir(QStringLiteral("data"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_previous); }

    QString expectedPath() const
    {
        return m_dataHome + QStringLiteral("/group.com.brackwell.Pinora");
    }

    QString m_dataHome;
    QByteArray m_previous;
};

} // namespace

TEST_F(AppGroupTest, ContainerIsAPrivateDirectoryMadeOnFirstAccess)
{
    EXPECT_EQ(AppGroup::identifier, u"group.com.brackwell.Pinora");
    // Without this, a directory left from before would hide that containerPath() does the
    // creating.
    ASSERT_FALSE(QFileInfo::exists(expectedPath()));

    const auto path = AppGroup::containerPath();
    ASSERT_TRUE(path);
    // Canonical paths are compared so that a symbolic link in the temporary path makes no
    // difference.
    EXPECT_EQ(QFileInfo(*path).canonicalFilePath(), QFileInfo(expectedPath()).canonicalFilePath());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_EQ(AppGroup::containerPath(), path);
    EXPECT_EQ(AppGroup::containerURL(), QUrl::fromLocalFile(*path));
}

TEST_F(AppGroupTest, ContainerIsAbsentWhenAFileBlocksIt)
{
    // A plain file now holds the name the directory needs.
    QFile blocker(expectedPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(AppGroup::containerPath());
    EXPECT_FALSE(AppGroup::containerURL());
}

TEST(AppGroup, DefaultsAreOneSuiteInsideTheContainer)
{
    pinora::DefaultsSuite& suite = pinora::AppGroup::defaults();
    EXPECT_EQ(&suite, &pinora::AppGroup::defaults());
    // No flush follows, so the check below also expects the write to have created the file
    // already.
    suite.setString(QStringLiteral("lastFolderID"), QStringLiteral("A"));
    const std::optional<QString> container = pinora::AppGroup::containerPath();
    ASSERT_TRUE(container.has_value());
    EXPECT_TRUE(QFileInfo::exists(*container + QStringLiteral("/group.com.brackwell.Pinora.json")));
}
