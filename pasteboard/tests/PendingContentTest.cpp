/*
 * Checks how captured pasteboard records become pending clipboard values, or one error for the
 * whole call. A table pairs records with the expected values or error, and a parameterised test
 * runs one row at a time: it builds the records, passes them to pendingContents and compares the
 * fields of the results. Separate tests cover the size and count limits, decoded colours, and the
 * asynchronous form. Rows that need files write them to fresh temporary directories, so they do
 * not affect each other.
 */
#include "PendingContent.h"

#include "CapturedPasteboardItem.h"
#include "ImageUtils.h"
#include "PasteboardTypes.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/CaptureFixtures.h"

#include "AwaitTask.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pinora;
using namespace pinora::testing;
using ClipboardCapture::Pending;
using ClipboardCapture::ReadError;
using Record = CapturedPasteboardItem;

namespace {

const QString pdf = QStringLiteral("com.adobe.pdf");
const QString zip = QStringLiteral("public.zip-archive");
const QString utf8 = TypeId::utf8PlainText;

Record recordOf(QList<ClipRepresentation> reps, std::optional<QUrl> source = std::nullopt)
{
    return Record(std::move(reps), std::move(source));
}

Record text(const QByteArray& bytes)
{
    return recordOf({rep(TypeId::utf8PlainText, bytes)});
}

// The URL goes in twice, as fully encoded bytes of the file URL type and as the record's source.
// Its representation is put in front, so the others follow it.
Record fileRecord(const QUrl& url, QList<ClipRepresentation> more = {})
{
    more.prepend(rep(TypeId::fileUrl, url.toString(QUrl::FullyEncoded).toUtf8()));
    return recordOf(more, url);
}

// What one pending value is expected to be; representations by type identifier.
struct Expected {
    ClipType type;
    // Empty for images, whose data is in bytes instead.
    QString content;
    QString mime;
    QString uti;
    // Compared in order. The type that became the canonical one is not repeated here.
    QStringList keptUTIs;
    // Set for images in this table; for text, links and colours the content string carries the
    // value.
    std::optional<QByteArray> bytes;
};

struct Case {
    const char* name;
    // Called when the test runs, so temporary files are made then and not while the table is
    // built.
    std::function<QList<Record>()> records;
    // The values, or the error of the whole call.
    std::variant<QList<Expected>, ReadError> expected;
};

std::optional<QByteArray> noBytes;

// Rows go from text through URLs, rich text and images to files and failures. An empty list of
// kept types is checked like a filled one, so an unexpected extra representation fails its row.
QList<Case> cases()
{
    const QByteArray png = pngBytes();
    return {
        {"EmptySnapshotGivesNothing", [] { return QList<Record>{}; }, QList<Expected>{}},
        {"TextIsTrimmed", [] { return QList<Record>{text("  hello world\n")}; },
         QList<Expected>{{ClipType::text, "hello world", "text/plain", utf8, {}, noBytes}}},
        {"BlankTextGivesNoValue", [] { return QList<Record>{text("   \n")}; }, QList<Expected>{}},
        {"Utf16TextIsStoredAsUtf8",
         [] {
             const QString hi = QStringLiteral("hi");
             // QString stores two bytes for each UTF-16 unit, so the two letters give four bytes.
             // They are taken in the byte order of the machine, which matches the little-endian
             // type used here on a little-endian host.
             QByteArray utf16(reinterpret_cast<const char*>(hi.utf16()), hi.size() * 2);
             return QList<Record>{recordOf({rep(TypeId::utf16PlainText, utf16)})};
         },
         QList<Expected>{{ClipType::text, "hi", "text/plain", utf8, {}, noBytes}}},
        {"WebAddressTextIsLink", [] { return QList<Record>{text("https://example.com/a")}; },
         QList<Expected>{
             {ClipType::link, "https://example.com/a", "text/uri-list", utf8, {}, noBytes}}},
        {"ColourCodeTextIsColour", [] { return QList<Record>{text("#FFAA00")}; },
         QList<Expected>{
             {ClipType::color, "#FFAA00", canonicalMime(ClipType::color), utf8, {}, noBytes}}},
        {"WebUrlItemIsLinkKeepingTheOthers",
         [] {
             // The URL type outranks the text beside it, so the page title does not become the
             // content but is kept as an extra representation.
             return QList<Record>{
                 recordOf({rep(TypeId::url, "https://example.com/"), rep(utf8, "Example")})};
         },
         QList<Expected>{{ClipType::link,
                          "https://example.com/",
                          "text/uri-list",
                          TypeId::url,
                          {utf8},
                          noBytes}}},
        {"MailtoUrlBecomesTextEndingWithTheUrl",
         [] { return QList<Record>{recordOf({rep(TypeId::url, "mailto:a@example.com")})}; },
         QList<Expected>{
             {ClipType::text, "mailto:a@example.com", "text/plain", utf8, {TypeId::url}, noBytes}}},
        {"ReadableHtmlIsRichText",
         [] {
             // HTML wins over the plain text beside it when it contains words to read.
             return QList<Record>{
                 recordOf({rep(TypeId::html, "<p>Hi <b>there</b></p>"), rep(utf8, "Hi there")})};
         },
         QList<Expected>{{ClipType::richText,
                          "<p>Hi <b>there</b></p>",
                          "text/html",
                          TypeId::html,
                          {utf8},
                          noBytes}}},
        {"MarkupOnlyHtmlFallsBackToPlainText",
         [] {
             // A style block and a line break leave nothing to read, so the plain text becomes the
             // value. The HTML is still kept as a representation.
             return QList<Record>{
                 recordOf({rep(TypeId::html, "<style>p{}</style><br>"), rep(utf8, "plain words")})};
         },
         QList<Expected>{
             {ClipType::text, "plain words", "text/plain", utf8, {TypeId::html}, noBytes}}},
        {"MarkupOnlyHtmlWithoutPlainTextGivesNothing",
         [] { return QList<Record>{recordOf({rep(TypeId::html, "<style>p{}</style>")})}; },
         QList<Expected>{}},
        {"RtfBecomesHtmlAndKeepsTheRtf",
         [] { return QList<Record>{recordOf({rep(TypeId::rtf, R"({\rtf1\ansi hello\par})")})}; },
         QList<Expected>{{ClipType::richText,
                          "<p>hello</p>\n",
                          "text/html",
                          TypeId::html,
                          {TypeId::rtf},
                          noBytes}}},
        {"RtfNestedTooDeepFallsBackToThePlainText",
         [] {
             // The braces are balanced, but the word sits 300 groups deep inside the outer one.
             // The conversion gives up at that depth, so the plain text is used and the RTF bytes
             // are kept beside it.
             const QByteArray deep =
                 "{\\rtf1 " + QByteArray(300, '{') + "words" + QByteArray(300, '}') + "}";
             return QList<Record>{recordOf({rep(TypeId::rtf, deep), rep(utf8, "words")})};
         },
         QList<Expected>{{ClipType::text, "words", "text/plain", utf8, {TypeId::rtf}, noBytes}}},
        {"PngItemIsImage",
         [png] {
             // The image wins over the text, and its bytes must come through unchanged.
             return QList<Record>{recordOf({rep(TypeId::png, png), rep(utf8, "name")})};
         },
         QList<Expected>{{ClipType::image, "", "image/png", TypeId::png, {utf8}, png}}},
        {"PlainTextBesideAnArchiveIsRefused",
         [] {
             // The archive type makes the record count as a file even with text listed first, so
             // it is refused instead of being saved as the text alone.
             return QList<Record>{recordOf({rep(utf8, "x"), rep(zip, "PK")})};
         },
         ReadError::unsupportedFile},
        {"OtherItemWithDataIsRefused",
         [] { return QList<Record>{recordOf({rep(QStringLiteral("com.example.private"), "x")})}; },
         ReadError::unsupportedFile},
        {"FileUrlTextOfPngIsImage",
         [png] {
             // The record has no file URL type, just plain text that reads as one. The file is
             // still opened, and its bytes become the image.
             const QUrl file = fileWith("a.png", png);
             return QList<Record>{text(file.toString(QUrl::FullyEncoded).toUtf8())};
         },
         QList<Expected>{{ClipType::image, "", "image/png", TypeId::png, {}, png}}},
        {"FileOfPdfIsRefused",
         [] { return QList<Record>{fileRecord(fileWith("a.pdf", "%PDF-1.4 not an image"))}; },
         ReadError::unsupportedFile},
        {"MissingPngFileFallsBackToTheItemsImage",
         [png] {
             // The directory exists but the file is not written, so reading it fails and the PNG
             // carried by the record itself is used.
             const QUrl gone = QUrl::fromLocalFile(QDir(makeTempDir()).filePath("gone.png"));
             return QList<Record>{fileRecord(gone, {rep(TypeId::png, png)})};
         },
         QList<Expected>{{ClipType::image, "", "image/png", TypeId::png, {}, png}}},
        {"MissingPngFileWithoutImageIsUnreadable",
         [] {
             // The same missing file, but with no image to fall back on, so the read failure is
             // what gets reported.
             const QUrl gone = QUrl::fromLocalFile(QDir(makeTempDir()).filePath("gone.png"));
             return QList<Record>{fileRecord(gone)};
         },
         ReadError::fileUnreadable},
        {"CopiedFolderIsRefused",
         [] { return QList<Record>{fileRecord(QUrl::fromLocalFile(makeTempDir()))}; },
         ReadError::unsupportedFile},
        {"EmptyFileIsRefused", [] { return QList<Record>{fileRecord(fileWith("empty.png", {}))}; },
         ReadError::unsupportedFile},
        {"PngFileOverTheLimitIsTooLarge",
         [] {
             // One byte over the limit, under a name that says PNG, so the size is the reason
             // given.
             return QList<Record>{fileRecord(fileOfSize("big.png", ImageUtils::maxImageBytes + 1))};
         },
         ReadError::imageTooLarge},
        {"PdfFileOverTheLimitIsRefused",
         [] {
             // The same size and the same leading PNG bytes as in the row above, but named as a
             // PDF. The unsupported type is reported ahead of the size, since a smaller PDF would
             // be refused too.
             return QList<Record>{fileRecord(fileOfSize("big.pdf", ImageUtils::maxImageBytes + 1))};
         },
         ReadError::unsupportedFile},
        {"DroppedCopyThatWasTooLargeIsTooLarge",
         [] {
             // The failure stored in fileContents must take precedence: trying the path itself
             // would give fileUnreadable and hide that the file was too large.
             Record record = fileRecord(QUrl::fromLocalFile("/nowhere/copy.png"));
             record.fileContents = SharedFile::BoundedReadFailure::tooLarge;
             return QList<Record>{record};
         },
         ReadError::imageTooLarge},
        {"FileUrlKindWithoutFileIsUnreadable",
         [] { return QList<Record>{recordOf({rep(TypeId::fileUrl, "not a url")})}; },
         ReadError::fileUnreadable},
        {"OneBadRecordFailsTheWholeCall",
         [] {
             // The good text in front is given up as well, because a failing call returns no
             // partial result.
             return QList<Record>{text("fine"), recordOf({rep(utf8, "x"), rep(zip, "PK")})};
         },
         ReadError::unsupportedFile},
    };
}

class PendingContentCases : public ::testing::TestWithParam<Case> {};

TEST_P(PendingContentCases, Classifies)
{
    const Case& c = GetParam();
    const auto values = ClipboardCapture::pendingContents({c.records()});
    // The variant picks the check: a row with an error must fail with exactly that error, and a
    // row with values must succeed, even if its list is empty.
    if (const auto* error = std::get_if<ReadError>(&c.expected)) {
        ASSERT_FALSE(values.ok());
        EXPECT_EQ(values.error(), *error);
        return;
    }
    ASSERT_TRUE(values.ok()) << int(values.error());
    const auto& expected = std::get<QList<Expected>>(c.expected);
    ASSERT_EQ(values->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Pending& value = values->at(i);
        const Expected& want = expected.at(i);
        EXPECT_EQ(value.type, want.type);
        EXPECT_EQ(value.content, want.content);
        EXPECT_EQ(value.canonicalMime, want.mime);
        EXPECT_EQ(value.canonicalUTI, want.uti);
        EXPECT_EQ(value.bytes, want.bytes);
        QStringList kept;
        for (const ClipRepresentation& r : value.representations)
            kept.append(r.uti);
        EXPECT_EQ(kept, want.keptUTIs);
    }
}

// The row names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Records, PendingContentCases, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PendingContent, TextLimitIsExactlyTwentyFiveMebibytes)
{
    // 25 × 1,048,576 = 26,214,400 bytes, and this size must still be accepted: the limit is
    // inclusive.
    const QByteArray atLimit(26'214'400, 'a');
    const auto fits = ClipboardCapture::pendingContents({{text(atLimit)}});
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits->first().content.size(), atLimit.size());

    // Two-byte characters: the limit counts UTF-8 bytes, not characters.
    QByteArray over = QString(13'107'200, QChar(0xE9)).toUtf8() + "b";
    // 13,107,200 characters of two bytes reach the limit exactly, and the added letter makes
    // 26,214,401 bytes. Counting characters would give 13,107,201 and let it through. The small
    // text in front does not save the call.
    const auto refused = ClipboardCapture::pendingContents({{text("fine"), text(over)}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), ReadError::contentTooLarge);
}

TEST(PendingContent, OnlyTheFirstFiftyRecordsAreLookedAt)
{
    // Of the 60 records, indexes 0 to 49 are read, so the last value comes from number 49 and not
    // from 59.
    QList<Record> records;
    for (int i = 0; i < 60; ++i)
        records.append(text(QByteArray::number(i) + " apples"));
    // A record past the fiftieth that would fail the call is never reached.
    records[55] = recordOf({rep(TypeId::utf8PlainText, "x"), rep(zip, "PK")});
    const auto values = ClipboardCapture::pendingContents({records});
    ASSERT_TRUE(values.ok());
    ASSERT_EQ(values->size(), 50);
    EXPECT_EQ(values->last().content, "49 apples");
}

TEST(PendingContent, ColourKeepsItsArchiveAndEndsWithColourJson)
{
    // The record carries the archive bytes and, set below, the decoded forms. The hex code becomes
    // the content, and the colour JSON is added after the archive as the last representation.
    Record record = recordOf({rep(PasteboardTypes::cocoaColor, "archive")});
    record.colorHex = QStringLiteral("#112233");
    record.colorFloat = QByteArray(R"({"red":0.1})");
    const auto values = ClipboardCapture::pendingContents({{record}});
    ASSERT_TRUE(values.ok());
    const Pending& color = values->first();
    EXPECT_EQ(color.type, ClipType::color);
    EXPECT_EQ(color.content, "#112233");
    EXPECT_EQ(color.canonicalMime, "application/vnd.pinora.color");
    ASSERT_EQ(color.representations.size(), 2);
    EXPECT_EQ(color.representations.last().mime, PasteboardTypes::colorJSON);
    EXPECT_EQ(color.representations.last().data, *record.colorFloat);

    // Without a decoded colour the archive is kept as data.
    record.colorHex.reset();
    // colorFloat is still set here, so it is the missing hex code that stops the value from
    // counting as a colour.
    const auto raw = ClipboardCapture::pendingContents({{record}});
    ASSERT_TRUE(raw.ok());
    EXPECT_EQ(raw->first().type, ClipType::other);
    EXPECT_EQ(raw->first().bytes, QByteArray("archive"));
}

TEST(PendingContent, PendingRunsOffTheCallingThreadWithTheSameResult)
{
    // The result arrives through a task, so the test has to wait for it before looking at the
    // values.
    auto values = await(ClipboardCapture::pending({{text("hello")}}));
    ASSERT_TRUE(values.ok());
    EXPECT_EQ(values->first().content, "hello");
}

} // namespace
