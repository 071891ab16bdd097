/*
 * Runs the shared-file readers against real items on disk and in /proc, then checks decoding and
 * error conversion on their own. A small helper writes bytes to a fresh temporary directory and
 * hands back a file URL, which goes through the readers with a byte limit. The bounded reader
 * tells four kinds of failure apart, while the two higher readers report too large separately and
 * fold the rest into unreadable. The tests share no state.
 */
#include "SharedFile.h"

#include "TestSupport.h"
#include "support/ContainerFixtures.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pinora;
using namespace pinora::SharedFile;
using pinora::testing::writeFile;

namespace {

QUrl fileWith(const QByteArray& bytes)
{
    const QString path = pinora::testing::makeTempDir() + QStringLiteral("/file");
    writeFile(path, bytes);
    return QUrl::fromLocalFile(path);
}

// Gives nullopt for a successful read, so comparing it with an expected failure fails the test
// instead of asking a successful result for its error.
std::optional<BoundedReadFailure> failureOf(const Result<QByteArray, BoundedReadFailure>& r)
{
    return r ? std::nullopt : std::optional(r.error());
}

} // namespace

// What each reader makes of an item that yields no bytes.
TEST(SharedFileTest, ItemsWithoutContentFailAsTheirReaderSays)
{
    const QString dir = pinora::testing::makeTempDir();
    const QString fifo = dir + QStringLiteral("/fifo");
    // Asserted because without the pipe the fifo row would test a missing path, which fails as
    // unreadable and not as notARegularFile.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char* what;
        QUrl url;
        std::optional<BoundedReadFailure> bounded;
    };
    const Case cases[] = {
        {"empty file", fileWith({}), BoundedReadFailure::empty},
        {"directory", QUrl::fromLocalFile(dir), BoundedReadFailure::notARegularFile},
        // A FIFO without writer must be refused, not waited on.
        {"fifo", QUrl::fromLocalFile(fifo), BoundedReadFailure::notARegularFile},
        {"device", QUrl::fromLocalFile(QStringLiteral("/dev/zero")),
         BoundedReadFailure::notARegularFile},
        {"missing file", QUrl::fromLocalFile(dir + QStringLiteral("/missing")),
         BoundedReadFailure::unreadable},
        {"remote URL", QUrl(QStringLiteral("https://example.com/file.txt")),
         BoundedReadFailure::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(readBounded(c.url, 100)), c.bounded);
        // The finer reason is dropped here: even the empty file, which readBounded reports as
        // empty, is unreadable to these two.
        EXPECT_EQ(read(c.url, 100), ReadResult::unreadable());
        EXPECT_EQ(readText(c.url, 100), TextReadResult::unreadable());
    }
}

TEST(SharedFileTest, LimitIsInclusive)
{
    const QUrl tenBytes = fileWith("0123456789");
    const Result<QByteArray, BoundedReadFailure> exact = readBounded(tenBytes, 10);
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact.value(), QByteArray("0123456789"));
    EXPECT_EQ(read(tenBytes, 10), ReadResult::data("0123456789"));
    EXPECT_EQ(readText(tenBytes, 10), TextReadResult::decoded(QStringLiteral("0123456789")));

    // One byte over the limit refuses the whole read; no reader hands back the first nine bytes.
    EXPECT_EQ(failureOf(readBounded(tenBytes, 9)), BoundedReadFailure::tooLarge);
    EXPECT_EQ(read(tenBytes, 9), ReadResult::tooLarge());
    EXPECT_EQ(readText(tenBytes, 9), TextReadResult::tooLarge());
}

// Files of the proc file system report a size of zero and then yield bytes, the same as a
// file that grew after its size was read.
TEST(SharedFileTest, BytesBeyondTheReportedSizeStillCountAgainstTheLimit)
{
    const QUrl understated = QUrl::fromLocalFile(QStringLiteral("/proc/self/status"));
    EXPECT_EQ(failureOf(readBounded(understated, 10)), BoundedReadFailure::tooLarge);
    EXPECT_EQ(readText(understated, 10), TextReadResult::tooLarge());

    // A limit of 1 << 20 bytes (1 MiB) leaves ample room. A reader that believed the reported size
    // of zero would call this file empty.
    const Result<QByteArray, BoundedReadFailure> whole = readBounded(understated, 1 << 20);
    ASSERT_TRUE(whole.ok());
    EXPECT_TRUE(whole.value().startsWith("Name:"));
}

TEST(SharedFileTest, ReadTextTrimsSurroundingWhitespace)
{
    EXPECT_EQ(readText(fileWith("\n\n  Hello,\nworld \t\n\n"), 100),
              TextReadResult::decoded(QStringLiteral("Hello,\nworld")));
    // A file of nothing but whitespace is a successful read of empty text, unlike a file of zero
    // bytes, which is unreadable.
    EXPECT_EQ(readText(fileWith(" \n \r\n "), 100), TextReadResult::decoded(QString()));
}

TEST(SharedFileTest, TextIsDecodedOnlyWithoutLoss)
{
    const QString french =
        QStringLiteral("Le café était très réputé à Paris, où les élèves déjeunaient chaque matin "
                       "avant d'aller à l'école. Ça coûtait peu, et l'hôtel à côté était plein.");

    EXPECT_EQ(text(french.toUtf8()), french);

    QStringEncoder latin1(QStringEncoder::Latin1);
    // encode() returns a lazy proxy object, so the type is spelled out to get real bytes. In them
    // é is the single byte E9, and an E9 followed by a space, as after "café", is not valid UTF-8.
    const QByteArray latin1Bytes = latin1.encode(french);
    EXPECT_EQ(text(latin1Bytes), french);
    EXPECT_EQ(readText(fileWith(latin1Bytes), 1000), TextReadResult::decoded(french));

    // The byte order mark must be consumed: a leading U+FEFF left in the text would make the
    // comparison fail.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    EXPECT_EQ(text(utf16.encode(french)), french);

    // 37 shares no factor with 256, so each run of 256 steps yields each byte value once (11, 48,
    // 85 and so on), zero and control bytes included.
    QByteArray binary;
    for (int i = 0; i < 512; ++i)
        binary.append(char((i * 37 + 11) % 256));
    EXPECT_EQ(text(binary), std::nullopt);
    EXPECT_EQ(readText(fileWith(binary), 1000), TextReadResult::unreadable());
    // The length is given because the data holds zero bytes; built from the pointer alone, the
    // array would end after the first 8 of its 20 bytes.
    EXPECT_EQ(text(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20)), std::nullopt);
}

TEST(SharedFileTest, FailuresBecomeErrorsWithTheirPosition)
{
    // The position in this array is the expected code: 0, 1, 2, 3 in this order. Reordering the
    // failures in toError would change codes that callers may compare.
    const BoundedReadFailure failures[] = {BoundedReadFailure::notARegularFile,
                                           BoundedReadFailure::empty, BoundedReadFailure::tooLarge,
                                           BoundedReadFailure::unreadable};
    for (int code = 0; code < 4; ++code) {
        const Error error = toError(failures[code]);
        EXPECT_EQ(error.domain, QStringLiteral("ClipStorage.SharedFile.BoundedReadFailure"));
        EXPECT_EQ(error.code, code);
    }
}
