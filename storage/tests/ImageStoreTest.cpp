/*
 * Exercises blob storage keyed by card identifier and kind against real temporary directories,
 * checking both the returned values and the names left on disk. Constructing a store makes its
 * directory; reads and writes then work on one file per identifier and kind, while listing and
 * deleteAll work on the directory as a whole. namesIn looks at the disk without going through the
 * store, so a store that misreports its own state is caught. The last two cases use the default
 * constructor, whose directory depends on the environment, so that must be prepared before the
 * store is made.
 */
#include "ImageStore.h"

#include "TestSupport.h"
#include "UuidText.h"
#include "support/ContainerFixtures.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

using namespace pinora;
using pinora::testing::fileBytes;
using pinora::testing::writeFile;

namespace {

// Both identifiers contain hex letters, so a change between upper and lower case shows in file
// names.
const QUuid cardA = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
const QUuid cardB = QUuid::fromString(QStringLiteral("01234567-89ab-cdef-0123-456789abcdef"));

// The blobs subdirectory is left for the constructor to make. store() fails when its directory is
// gone, so the writes in these tests depend on construction having made it.
ImageStore freshStore()
{
    return ImageStore(pinora::testing::makeTempDir(QStringLiteral("blobs")) +
                      QStringLiteral("/blobs"));
}

// Hidden and System entries are included so that dot files and dangling links count as leftovers.
// A directory that does not exist also gives an empty set, so an empty result alone does not show
// that the directory survived.
QSet<QString> namesIn(const QString& directory)
{
    const QStringList names = QDir(directory).entryList(QDir::AllEntries | QDir::Hidden |
                                                        QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

TEST(BlobKindTest, RawValuesRoundTrip)
{
    EXPECT_EQ(rawValue(BlobKind::original), QStringLiteral("orig"));
    EXPECT_EQ(rawValue(BlobKind::thumbnail), QStringLiteral("thumb"));
    EXPECT_EQ(blobKindFromRawValue(u"orig"), BlobKind::original);
    EXPECT_EQ(blobKindFromRawValue(u"thumb"), BlobKind::thumbnail);
    // Kinds match by exact case, unlike the identifier in a file name, which is read in either
    // case.
    EXPECT_EQ(blobKindFromRawValue(u"ORIG"), std::nullopt);
    EXPECT_EQ(blobKindFromRawValue(u""), std::nullopt);
}

TEST(ImageStoreTest, StoredBytesReadBackAndAreReplacedByTheNextStore)
{
    const ImageStore store = freshStore();
    // The length is given because the data contains a NUL: 1 + 3 + 1 + 5 = 10 bytes. Without it
    // QByteArray would stop at the NUL and keep 4.
    ASSERT_TRUE(store.store(QByteArray("\x89PNG\0first", 10), cardA, BlobKind::original));
    EXPECT_EQ(store.data(cardA, BlobKind::original), QByteArray("\x89PNG\0first", 10));
    EXPECT_EQ(store.byteSize(cardA, BlobKind::original), 10);

    // Six bytes replace ten: a write that did not truncate the old file would read back as
    // "secondirst".
    ASSERT_TRUE(store.store("second", cardA, BlobKind::original));
    EXPECT_EQ(store.data(cardA, BlobKind::original), QByteArray("second"));
    EXPECT_FALSE(store.exists(cardA, BlobKind::thumbnail));
    // A missing blob is nullopt, which callers can tell from an empty blob or a size of 0.
    EXPECT_EQ(store.data(cardA, BlobKind::thumbnail), std::nullopt);
    EXPECT_EQ(store.byteSize(cardA, BlobKind::thumbnail), std::nullopt);

    // Names carry the identifier in upper case, whatever case QUuid prints.
    EXPECT_EQ(namesIn(store.dir()),
              QSet<QString>{QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF-orig.img")});
}

TEST(ImageStoreTest, DirectoryThatCannotBeMadeFailsEveryWriteQuietly)
{
    // No directory can be made below a regular file, so this failure does not depend on
    // permissions and also occurs for a privileged user.
    const QString blocker = pinora::testing::makeTempDir() + QStringLiteral("/file");
    writeFile(blocker, "x");
    const ImageStore store(blocker + QStringLiteral("/blobs"));
    EXPECT_FALSE(store.store("bytes", cardA, BlobKind::original));
    EXPECT_EQ(store.data(cardA, BlobKind::original), std::nullopt);
    EXPECT_FALSE(store.exists(cardA, BlobKind::original));
    EXPECT_TRUE(store.storedFiles().isEmpty());
}

TEST(ImageStoreTest, StoreDoesNotRecreateARemovedDirectory)
{
    // Removing the directory after construction separates the two steps: the constructor makes it,
    // while store() returns false and leaves the path absent.
    const ImageStore store = freshStore();
    ASSERT_TRUE(QDir(store.dir()).removeRecursively());
    EXPECT_FALSE(store.store("bytes", cardA, BlobKind::original));
    EXPECT_FALSE(QFile::exists(store.dir()));
}

TEST(ImageStoreTest, DeleteFilesRemovesWhateverExists)
{
    const ImageStore store = freshStore();
    ASSERT_TRUE(store.store("orig", cardA, BlobKind::original));
    ASSERT_TRUE(store.store("thumb", cardA, BlobKind::thumbnail));
    ASSERT_TRUE(store.store("thumb", cardB, BlobKind::thumbnail));

    // Covers both kinds present, one kind present and an identifier with no files at all; a
    // missing file must not stop the others from being removed.
    store.deleteFiles(cardA);
    store.deleteFiles(cardB);
    store.deleteFiles(QUuid::createUuid());
    EXPECT_TRUE(namesIn(store.dir()).isEmpty());
}

TEST(ImageStoreTest, ListingKeepsOnlyNamesOfTheScheme)
{
    const ImageStore store = freshStore();
    ASSERT_TRUE(store.store("o", cardA, BlobKind::original));
    ASSERT_TRUE(store.store("t", cardA, BlobKind::thumbnail));
    // QUuid prints lower case while store() writes upper case, so this form has to be written by
    // hand to test reading it.
    const QString lowerB = cardB.toString(QUuid::WithoutBraces);
    const QString upperB = uuidText(cardB);
    for (const QString& name : {
             lowerB + QStringLiteral("-thumb.img"),      // listed: either case is read
             upperB + QStringLiteral("-orig"),           // no suffix
             QStringLiteral("not-a-uuid-orig.img"),      // no UUID before the last hyphen
             upperB + QStringLiteral("-large.img"),      // unknown kind
             upperB + QStringLiteral(".img"),            // bare identifier
             upperB + QStringLiteral("-orig.png"),       // wrong suffix
             QStringLiteral(".") + upperB + "-orig.img", // hidden
         })
        writeFile(QDir(store.dir()).filePath(name), "x");

    // cardA is expected twice, once for its original and once for its thumbnail. Sorting both
    // lists keeps the order of the directory listing out of the comparison.
    QList<QUuid> listed;
    for (const ImageStore::StoredFile& file : store.storedFiles()) {
        listed.append(file.clipID);
        EXPECT_TRUE(file.modifiedAt.has_value());
    }
    std::sort(listed.begin(), listed.end());
    QList<QUuid> expected{cardA, cardA, cardB};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    // deleteAll goes further than the listing: it also removes the names that storedFiles passed
    // over, the hidden one included.
    EXPECT_TRUE(store.deleteAll());
    EXPECT_TRUE(namesIn(store.dir()).isEmpty());
    // The directory itself must stay, because store() would not make it again.
    EXPECT_TRUE(QFileInfo(store.dir()).isDir());
}

TEST(ImageStoreTest, ListingReportsTheModificationDate)
{
    const ImageStore store = freshStore();
    ASSERT_TRUE(store.store("o", cardA, BlobKind::original));
    // utimes takes the access time first and the modification time second. Zero microseconds let
    // the result equal a date built from whole seconds.
    const timeval times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(store.path(cardA, BlobKind::original)), times), 0);

    const QList<ImageStore::StoredFile> files = store.storedFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files.first(), (ImageStore::StoredFile{
                                 cardA, QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)}));
}

TEST(ImageStoreTest, DeleteAllReportsWhatItCouldNotDo)
{
    const QString root = pinora::testing::makeTempDir();
    EXPECT_TRUE(ImageStore(root + QStringLiteral("/missing")).deleteAll())
        << "nothing to remove is success";
    ASSERT_TRUE(QDir(root + QStringLiteral("/missing")).removeRecursively());

    // With a file in place of the directory, deleteAll must report failure and must not remove or
    // empty that file.
    const QString notADirectory = root + QStringLiteral("/file");
    writeFile(notADirectory, "x");
    EXPECT_FALSE(ImageStore(notADirectory).deleteAll());
    EXPECT_EQ(fileBytes(notADirectory), QByteArray("x"));
}

TEST(ImageStoreTest, DeleteAllRemovesLinksButNeverWhatTheyPointAt)
{
    const ImageStore store = freshStore();
    const QString outside = pinora::testing::makeTempDir(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/precious"), "keep");
    // One link lies directly in the directory and another two levels down, so both the top-level
    // pass and the recursion must unlink without following. Following either would delete the file
    // outside.
    ASSERT_TRUE(QFile::link(outside, store.dir() + QStringLiteral("/link")));
    ASSERT_TRUE(QDir(store.dir()).mkpath(QStringLiteral("nested/deeper")));
    ASSERT_TRUE(QFile::link(outside, store.dir() + QStringLiteral("/nested/deeper/link")));
    writeFile(store.dir() + QStringLiteral("/nested/deeper/file"), "x");

    EXPECT_TRUE(store.deleteAll());
    EXPECT_TRUE(namesIn(store.dir()).isEmpty());
    EXPECT_EQ(fileBytes(outside + QStringLiteral("/precious")), QByteArray("keep"));
}

TEST(ImageStoreTest, DefaultDirectoryIsInTheContainer)
{
    // Declared before the store, because the default constructor settles its directory from the
    // environment at that moment.
    const pinora::testing::FreshContainer container;
    const ImageStore store;
    EXPECT_EQ(store.dir(), container.path() + QStringLiteral("/blobs"));
    EXPECT_TRUE(QFileInfo(store.dir()).isDir());
}

TEST(ImageStoreTest, WithoutContainerTheDataDirectoryHoldsBlobsDirectly)
{
    const QString dataHome = pinora::testing::makeTempDir(QStringLiteral("data"));
    // A file where the container should be makes the container unavailable.
    writeFile(dataHome + QStringLiteral("/group.com.brackwell.Pinora"), "x");
    const pinora::testing::ScopedEnvironment environment("XDG_DATA_HOME", dataHome);
    // The fallback puts blobs right under the data directory, without the container's name in
    // between.
    EXPECT_EQ(ImageStore().dir(), dataHome + QStringLiteral("/blobs"));
}
