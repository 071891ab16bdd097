/*
 * Checks how dropped items become records, driving the reader with in-memory providers that log
 * their loads and with providers built from Qt MIME data. A file offered in place yields only its
 * URL, a temporary copy has its bytes read under a size limit, and other data is loaded by type. A
 * read gives either records or an error, so ok() is asserted before the records are used.
 */
#include "DroppedItems.h"

#include "ImageUtils.h"
#include "MemoryDropProvider.h"
#include "MimeDataProviders.h"
#include "PasteboardTypes.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/CaptureFixtures.h"

#include "AwaitTask.h"

#include <QDir>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using ClipboardCapture::ReadError;
using Failure = SharedFile::BoundedReadFailure;

namespace {

// Waits for the asynchronous read to finish, so the tests can look at records and load logs right
// after it.
auto readAll(DropItemProviders providers)
{
    return await(DroppedItems::readProviders(std::move(providers)));
}

TEST(DroppedItems, FileInPlaceBecomesFileUrlRecordWithoutContents)
{
    const QUrl file = fileWith("a.png", pngBytes());
    const auto records = readAll({MemoryDropProvider::file(file)});
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 1);
    const auto& record = records->first();
    ASSERT_EQ(record.representations.size(), 1);
    EXPECT_EQ(record.representations.first().uti, TypeId::fileUrl);
    EXPECT_EQ(record.representations.first().data, file.toString(QUrl::FullyEncoded).toUtf8());
    EXPECT_EQ(record.url, file);
    // An absent value means the contents were not read at all, unlike a present value holding an
    // error, which means the read failed.
    EXPECT_FALSE(record.fileContents.has_value());
}

TEST(DroppedItems, TemporaryCopyIsReadWithinTheImageLimit)
{
    // A failure is kept inside the record: the read as a whole still succeeds for an oversized or
    // empty file. The limit is inclusive, so maxImageBytes passes and one byte more is tooLarge.
    struct Case {
        const char* name;
        qint64 size;
        std::optional<Failure> failure;
    };
    const Case cases[] = {
        {"ten bytes", 10, std::nullopt},
        {"at the limit", ImageUtils::maxImageBytes, std::nullopt},
        {"one over", ImageUtils::maxImageBytes + 1, Failure::tooLarge},
        {"empty", 0, Failure::empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl copy = fileWith("copy.bin", QByteArray(c.size, 'x'));
        const auto records = readAll({MemoryDropProvider::file(copy, false)});
        ASSERT_TRUE(records.ok());
        const auto& contents = records->first().fileContents;
        ASSERT_TRUE(contents.has_value());
        if (c.failure) {
            ASSERT_FALSE(contents->ok());
            EXPECT_EQ(contents->error(), *c.failure);
        } else {
            ASSERT_TRUE(contents->ok());
            EXPECT_EQ(contents->value().size(), c.size);
        }
    }
}

TEST(DroppedItems, SameTemporaryUrlTwiceGivesBothRecordsTheLaterRead)
{
    const QUrl copy = fileWith("copy.bin", "first");
    auto early = MemoryDropProvider::file(copy, false);
    // A copy of the provider, so that two separate objects offer the same URL.
    auto later = std::make_shared<MemoryDropProvider>(*early);
    // The second load finds the file changed; both records carry what it read.
    later->fileAnswer = DropItemProvider::File{copy, false};
    DropItemProviders providers{early, later};
    // Read once while the file still holds the old text, before the rewrite below.
    auto firstRead = await(DroppedItems::droppedFile(*early));
    ASSERT_TRUE(firstRead && firstRead->contents);
    EXPECT_EQ(firstRead->contents->value(), "first");

    // WriteOnly truncates the file and close flushes the new text, so it is in place before the
    // next read starts.
    QFile file(copy.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("second");
    file.close();
    const auto records = readAll(providers);
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 2);
    for (const auto& record : *records)
        EXPECT_EQ(record.fileContents->value(), "second");
}

TEST(DroppedItems, DataPathLoadsOnlyTheTypesToRead)
{
    const QString pdf = QStringLiteral("com.adobe.pdf");
    auto image =
        MemoryDropProvider::data({{TypeId::tiff, QByteArray("tiff")}, {TypeId::png, pngBytes()}});
    auto text = MemoryDropProvider::data(
        {{TypeId::utf8PlainText, QByteArray("name")}, {pdf, QByteArray("%PDF")}});
    text->inPlaceTypes = {pdf}; // offers a file, but the load fails
    const auto records = readAll({image, text});
    ASSERT_TRUE(records.ok());
    // Of the two image types only PNG is loaded, though TIFF is listed first.
    EXPECT_EQ(image->loads, QStringList{"data:" + TypeId::png});
    // The log is in call order: the PDF is tried as a file, and when that fails its data is not
    // asked for. The type is reported as skipped instead.
    EXPECT_EQ(text->loads, (QStringList{"file:" + pdf, "data:" + TypeId::utf8PlainText}));
    ASSERT_EQ(records->size(), 2);
    EXPECT_EQ(records->at(1).skippedUTIs, QStringList{pdf});
}

TEST(DroppedItems, NothingReadableFailsUnlessAFileCameAlong)
{
    // The type is announced, but its load yields nothing.
    auto silent = MemoryDropProvider::data({{TypeId::utf8PlainText, std::nullopt}});
    const auto alone = readAll({silent});
    ASSERT_FALSE(alone.ok());
    EXPECT_EQ(alone.error(), ReadError::clipboardUnreadable);

    // The silent provider adds no record here, and the file's record is enough for success.
    const auto withFile =
        readAll({MemoryDropProvider::file(fileWith("a.png", pngBytes())), silent});
    ASSERT_TRUE(withFile.ok());
    EXPECT_EQ(withFile->size(), 1);

    // No providers at all is an empty success, not an unreadable clipboard.
    const auto none = readAll({});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->isEmpty());
}

TEST(DroppedItems, OnlyTheFirstFiftyProvidersAreRead)
{
    DropItemProviders providers;
    for (int i = 0; i < 51; ++i)
        providers.append(
            MemoryDropProvider::data({{TypeId::utf8PlainText, QByteArray::number(i)}}));
    const auto records = readAll(providers);
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(records->size(), 50);
    // The record count alone would not show this: the provider past the fiftieth must not even be
    // asked to load.
    EXPECT_TRUE(static_cast<MemoryDropProvider&>(*providers.last()).loads.isEmpty());
}

TEST(MimeDataProviders, FilesComeFirstAndTheirListingsAreLeftOut)
{
    const QUrl file = fileWith("a.png", pngBytes());
    QMimeData mime;
    mime.setUrls({file, QUrl("https://example.com/")});
    // This text only repeats the path of the dropped file, so the second provider is expected to
    // register no plain text.
    mime.setData("text/plain", file.toLocalFile().toUtf8() + "\n");
    mime.setData("text/html", "<b>caption</b>");
    const DropItemProviders providers = MimeDataProviders::fromMimeData(&mime);
    ASSERT_EQ(providers.size(), 2);
    EXPECT_FALSE(providers.first()->inPlaceFileTypes().isEmpty());
    EXPECT_EQ(providers.last()->registeredTypes(), (QStringList{TypeId::url, TypeId::html}));

    const auto snapshot = await(ClipboardCapture::readDrop(providers));
    ASSERT_TRUE(snapshot.ok());
    ASSERT_EQ(snapshot->items.size(), 2);
    EXPECT_EQ(snapshot->items.first().fileURL(), file);
    EXPECT_EQ(snapshot->items.last().url, QUrl("https://example.com/"));
}

TEST(MimeDataProviders, PlainTextDropIsOneProvider)
{
    QMimeData mime;
    mime.setText("hello");
    const DropItemProviders providers = MimeDataProviders::fromMimeData(&mime);
    ASSERT_EQ(providers.size(), 1);
    const auto records = readAll(providers);
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(records->first().representations.first().data, "hello");
}

} // namespace
