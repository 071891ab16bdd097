#include "ClipStore.h"
#include "ClipCard.h"
#include "Folder.h"
#include "PersistenceError.h"
#include "StoreLease.h"
#include "HelperThread.h"
#include "TestSupport.h"
#include "support/ChildOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/stat.h>

using namespace pinora;
using pinora::testing::ChildProcess;

namespace {

ModelConfiguration storeIn(const QString& dir)
{
    ModelConfiguration c;
    c.url = dir + QStringLiteral("/default.store");
    return c;
}

ModelConfiguration freshStore()
{
    return storeIn(pinora::testing::makeTempDir(QStringLiteral("store")));
}

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Child: saves one card titled <title> into the store <path>, says "saved", and waits to
// be killed.
int saveAndWait(const QStringList& args)
{
    auto container = ClipStore::makeContainer(storeIn(args.value(0)));
    if (!container)
        return 2;
    ModelContext context(*container);
    context.insert(ClipCard::make(args.value(1), QStringLiteral("body"), ClipType::text, nullptr));
    if (!context.save())
        return 3;
    std::printf("saved\n");
    std::fflush(stdout);
    QThread::msleep(60000);
    return 0;
}
PINORA_CHILD_ROLE("save-and-wait", saveAndWait);

// Child: holds the "write" lease of the store <path> until killed.
int holdWriteLease(const QStringList& args)
{
    auto lease = StoreLease::acquire(storeIn(args.value(0)), StoreLease::writePurpose);
    if (!lease || !lease->has_value())
        return 2;
    std::printf("held\n");
    std::fflush(stdout);
    QThread::msleep(60000);
    return 0;
}
PINORA_CHILD_ROLE("hold-write-lease", holdWriteLease);


// The deletion takes the store's "write" lease the blocking way, so it runs where the
// program runs it: off the GUI thread.
Status deleteOffTheGuiThread(const ModelConfiguration& configuration)
{
    return pinora::testing::onHelperThread(
        [configuration] { return ClipStore::deleteStoreFiles(configuration); });
}

} // namespace

TEST(ClipStore, ConfigurationNamesTheGroupContainer)
{
    const ModelConfiguration c = ClipStore::configuration(QStringLiteral("group.example"));
    EXPECT_FALSE(c.isStoredInMemoryOnly);
    EXPECT_TRUE(c.allowsSave);
    EXPECT_EQ(c.url, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/group.example/default.store"));
}

TEST(ClipStore, ContainerDirectoryIsPrivate)
{
    const ModelConfiguration c = ClipStore::configuration(QStringLiteral("group.private"));
    ASSERT_TRUE(ClipStore::makeContainer(c).ok());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(c.url).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(ClipStore, ReadingContextOnMissingStoreFailsAndCreatesNothing)
{
    const ModelConfiguration c = freshStore();
    EXPECT_FALSE(ClipStore::makeReadingContext(c).ok());
    EXPECT_FALSE(QFileInfo::exists(c.url));
    EXPECT_EQ(ClipStore::makeReadingContext(QStringLiteral("group.absent")), nullptr);
}

// A reader never makes nor finishes a store: an empty file beside the images of cards is
// what is left of a lost library, which only the main program can tell, and a schema written
// into it would have the next start open it as an empty library.
TEST(ClipStore, ReadersLeaveAStoreWithoutSchemaAsItIs)
{
    const struct {
        const char* name;
        std::function<std::optional<Error>(const ModelConfiguration&)> read;
    } readers[] = {
        {"makeReadingContext",
         [](const ModelConfiguration& c) -> std::optional<Error> {
             auto reader = ClipStore::makeReadingContext(c);
             return reader ? std::nullopt : std::optional<Error>(reader.error());
         }},
        {"threadReadingContext",
         [](const ModelConfiguration& c) -> std::optional<Error> {
             auto reader = ClipStore::threadReadingContext(c);
             return reader ? std::nullopt : std::optional<Error>(reader.error());
         }},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        const ModelConfiguration c = freshStore();
        touch(c.url);
        const std::optional<Error> failed = reader.read(c);
        ASSERT_TRUE(failed.has_value());
        EXPECT_EQ(failed->domain, PersistenceError::domain);
        EXPECT_EQ(failed->code, PersistenceError::missingSchema);
        EXPECT_EQ(QFileInfo(c.url).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(c.url + QStringLiteral("-wal")));
    }
}

// Only a store without schema is the writer's to finish. A writable open of another
// program's database would switch its journal to WAL before finding the schema foreign,
// and its error would stand in for the reader's.
TEST(ClipStore, ReadingContextLeavesAStoreOfAnotherSchemaAsItIs)
{
    const ModelConfiguration c = freshStore();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(c.url).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x); PRAGMA user_version = 20000", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // The file format's write version: 1 for a rollback journal, 2 for WAL.
    const auto writeVersion = [&] {
        QFile file(c.url);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(19);
        return header.size() == 19 ? int(header[18]) : -1;
    };
    ASSERT_EQ(writeVersion(), 1);

    auto reader = ClipStore::makeReadingContext(c);
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().domain, PersistenceError::domain);
    EXPECT_EQ(reader.error().code, PersistenceError::incompatibleSchema);
    EXPECT_EQ(writeVersion(), 1);
}

TEST(ClipStore, ReadingContextSeesWhatIsOnDiskNow)
{
    const ModelConfiguration c = freshStore();
    auto container = ClipStore::makeContainer(c);
    ASSERT_TRUE(container.ok());
    ModelContext writer(*container);
    auto reader = ClipStore::makeReadingContext(c);
    ASSERT_TRUE(reader.ok());

    auto folder = Folder::make(QStringLiteral("f"), 0);
    writer.insert(folder);
    ASSERT_TRUE(writer.save().ok());
    EXPECT_EQ(Folder::live(**reader).size(), 1);
    (*reader)->insert(Folder::make(QStringLiteral("g"), 1));
    const Status refused = (*reader)->save();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, PersistenceError::saveNotAllowed);
}

TEST(ClipStore, DeleteStoreFilesWithNothingToDoTakesNoLease)
{
    ModelConfiguration memory;
    memory.isStoredInMemoryOnly = true;
    EXPECT_TRUE(deleteOffTheGuiThread(memory).ok());

    const ModelConfiguration c = freshStore();
    EXPECT_TRUE(deleteOffTheGuiThread(c).ok());
    EXPECT_FALSE(QFileInfo::exists(StoreLease::lockFilePath(c, StoreLease::writePurpose)));
}

TEST(ClipStore, DeleteStoreFilesRemovesWhateverCompanionsExist)
{
    const ModelConfiguration c = freshStore();
    touch(c.url + QStringLiteral("-wal"));
    ASSERT_TRUE(deleteOffTheGuiThread(c).ok());
    EXPECT_FALSE(QFileInfo::exists(c.url + QStringLiteral("-wal")));
}

TEST(ClipStore, DeleteStoreFilesNeedsEveryContainerClosed)
{
    const ModelConfiguration c = freshStore();
    auto container = ClipStore::makeContainer(c);
    ASSERT_TRUE(container.ok());
    const Status refused = deleteOffTheGuiThread(c);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, PersistenceError::storeStillOpen);
    EXPECT_TRUE(QFileInfo::exists(c.url));

    container = ClipStore::makeContainer(freshStore()); // drops the one on c
    ASSERT_TRUE(deleteOffTheGuiThread(c).ok());
    EXPECT_FALSE(QFileInfo::exists(c.url));
    auto reopened = ClipStore::makeContainer(c);
    ASSERT_TRUE(reopened.ok());
    EXPECT_EQ(*ModelContext(*reopened).fetchCount(FetchDescriptor<ClipCard>{}), 0);
}

TEST(ClipStore, DeleteStoreFilesGivesUpWhileAnotherProcessWrites)
{
    const QString dir = pinora::testing::makeTempDir(QStringLiteral("store"));
    const ModelConfiguration c = storeIn(dir);
    touch(c.url);
    ChildProcess holder(pinora::testing::startChild(QStringLiteral("hold-write-lease"), {dir}));
    ASSERT_TRUE(pinora::testing::readUntil(*holder, "held").contains("held"));

    const Status busy = deleteOffTheGuiThread(c);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error().domain, ErrorDomain::posix);
    EXPECT_EQ(busy.error().code, EBUSY);
    EXPECT_TRUE(QFileInfo::exists(c.url));
}

// Once save() returned, a process killed right after loses nothing. The system still has
// the commit then, even with synchronous=OFF; surviving a power loss rests on
// synchronous=FULL, which the persistence tests pin.
TEST(ClipStore, ReturnedSaveSurvivesKill)
{
    const QString dir = pinora::testing::makeTempDir(QStringLiteral("store"));
    ChildProcess child(pinora::testing::startChild(QStringLiteral("save-and-wait"),
                                                   {dir, QStringLiteral("kept")}));
    ASSERT_TRUE(pinora::testing::readUntil(*child, "saved").contains("saved"));
    ::kill(pid_t(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(5000));

    auto reader = ClipStore::makeReadingContext(storeIn(dir));
    ASSERT_TRUE(reader.ok()) << reader.error().message.toStdString();
    auto cards = (*reader)->fetch(FetchDescriptor<ClipCard>{});
    ASSERT_TRUE(cards.ok());
    ASSERT_EQ(cards->size(), 1);
    EXPECT_EQ(cards->first()->title(), QStringLiteral("kept"));
    EXPECT_EQ(cards->first()->content(), QStringLiteral("body"));
}
