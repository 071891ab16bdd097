/*
 * Checks how pasteboard items become records, which types are asked for, and which failures end a
 * capture. Most tests feed CapturedPasteboardItem::capture through a scripted source whose
 * callbacks answer type by type and log each request, so a test can assert on what was read as
 * well as on what came back. Others build records straight from representations to check the URL
 * and colour rules without any reading. The last group goes through
 * ClipboardCapture::readPasteboard on an in-memory board, where the board itself applies the read
 * limit.
 */
#include "CapturedPasteboardItem.h"
#include "CaptureSnapshot.h"

#include "ColorArchive.h"
#include "ColorFloat.h"
#include "MemoryPasteboard.h"
#include "PasteboardTypes.h"
#include "TestSupport.h"
#include "UniformType.h"

#include "AwaitTask.h"

#include <gtest/gtest.h>

#include <variant>

using namespace pinora;
using ClipboardCapture::ReadError;

namespace {

const QString pdf = QStringLiteral("com.adobe.pdf");
using Records = Result<QList<CapturedPasteboardItem>, ReadError>;

// The error converts into the failed side of the Result, so a script can put it wherever bytes
// would stand. Tests depend on the code alone; the text is filler.
Result<QByteArray> fails(PasteboardError::Code code)
{
    return PasteboardError::make(code, QStringLiteral("scripted"));
}

// What one type of a scripted item answers: bytes, or a pasteboard error.
struct Answer {
    // These constructors are deliberately implicit: the tables below mix string literals, byte
    // arrays and failures in the same braces, and explicit ones would not compile there.
    Answer(const char* bytes) : result(QByteArray(bytes)) {}
    Answer(QByteArray bytes) : result(std::move(bytes)) {}
    Answer(Result<QByteArray> r) : result(std::move(r)) {}
    Result<QByteArray> result;
};

// The answers form a list and not a map because the order of the offer matters to the tests. If a
// type were listed twice, the first entry would answer. The url is what the source reports for the
// item, separate from any URL held in the answers.
struct ScriptedItem {
    QList<std::pair<QString, Answer>> answers;
    std::optional<QUrl> url;
};

// The answer is taken by value so that it lives in the coroutine frame. A reference could dangle,
// since the callers pass temporaries that are gone once the call expression ends.
QCoro::Task<Result<QByteArray>> answerWith(Result<QByteArray> answer)
{
    co_return answer;
}

// Turns scripted items into the callbacks that capture expects. The callbacks hold a pointer to
// this object, so it has to stay alive until the capture is done; capture() ensures that by
// awaiting the task before it returns.
class ScriptedSource {
public:
    explicit ScriptedSource(QList<ScriptedItem> items) : m_items(std::move(items)) {}

    Records capture(CancellationToken cancel = {})
    {
        CapturedPasteboardItem::Source source;
        source.count = int(m_items.size());
        source.types = [this](int i) {
            QStringList types;
            for (const auto& answer : m_items.at(i).answers)
                types.append(answer.first);
            return types;
        };
        source.data = [this](int i, const QString& uti, qint64 limit) {
            // Logged before the answer is chosen, so refused and failed requests count too. A type
            // missing from this list was never asked for.
            requested.append(uti);
            // The hook runs after the request is logged and before it is answered, which lets a
            // test change state while a read is under way.
            if (onRequest)
                onRequest();
            for (const auto& answer : m_items.at(i).answers) {
                if (answer.first != uti)
                    continue;
                // As a pasteboard does: more than the limit is refused, not handed over.
                if (answer.second.result.ok() && answer.second.result->size() > limit)
                    return answerWith(fails(PasteboardError::tooLarge));
                // Only bytes really delivered are added. An answer refused for its size returns
                // earlier and leaves the total alone, so the total can be compared with the read
                // budgets.
                if (answer.second.result.ok())
                    handedOver += answer.second.result->size();
                return answerWith(answer.second.result);
            }
            return answerWith(fails(PasteboardError::noData));
        };
        source.url = [this](int i) { return m_items.at(i).url; };
        return pinora::testing::await(
            CapturedPasteboardItem::capture(std::move(source), std::move(cancel)));
    }

    // One flat list across all items, in the order of the requests. It is not reset between
    // captures, so a test that counts requests needs a fresh source.
    QStringList requested;
    qint64 handedOver = 0;
    std::function<void()> onRequest;

private:
    QList<ScriptedItem> m_items;
};

// For tests that only need the records. The temporary source lives to the end of the full
// expression, and the capture has finished by then.
Records captureOf(QList<ScriptedItem> items)
{
    return ScriptedSource(std::move(items)).capture();
}

// Derives the MIME type from the identifier and sets platformOnly to false, so it does not suit
// types that capture flags as platform-only, such as web archives.
ClipRepresentation rep(const QString& uti, const QByteArray& data)
{
    return ClipRepresentation{PasteboardTypes::mimeType(uti), uti, data, false};
}

// Channels are 16 bits wide. An 8-bit value maps to one by repeating its byte, so 0x2A becomes
// 0x2A2A.
QByteArray colorPayload(quint16 r, quint16 g, quint16 b, quint16 a)
{
    return ColorArchive::encode(QColor::fromRgba64(r, g, b, a));
}

// No items is a successful result with an empty list, which callers can tell apart from a
// ReadError.
TEST(CapturedPasteboardItemTest, EmptySourceIsNoFailure)
{
    const Records none = captureOf({});
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->isEmpty());
}

// Each of the 60 items carries its own index as text. A last record of "49" shows that the first
// fifty were kept in order, and fifty requests show that the other ten were not even asked for.
TEST(CapturedPasteboardItemTest, ReadsAtMostFiftyItems)
{
    QList<ScriptedItem> items;
    for (int i = 0; i < 60; ++i)
        items.append({{{TypeId::utf8PlainText, QByteArray::number(i)}}, {}});
    ScriptedSource source(items);
    const Records records = source.capture();
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 50);
    EXPECT_EQ(records->last().representations.first().data, "49");
    EXPECT_EQ(source.requested.size(), 50);
}

// TIFF is offered first here, so the choice of PNG cannot come from the order. The passed-over
// TIFF is neither requested nor listed in skippedUTIs; offered alone, it is read and kept like any
// other image.
TEST(CapturedPasteboardItemTest, TiffIsReadOnlyWithoutABetterImage)
{
    ScriptedSource both({ScriptedItem{{{TypeId::tiff, "tiff"}, {TypeId::png, "png"}}, {}}});
    const Records withPng = both.capture();
    ASSERT_TRUE(withPng.ok());
    EXPECT_EQ(withPng->first().representationUTIs(), QStringList{TypeId::png});
    EXPECT_EQ(both.requested, QStringList{TypeId::png});
    EXPECT_TRUE(withPng->first().skippedUTIs.isEmpty());

    const Records alone = captureOf({{{{TypeId::tiff, "tiff"}}, {}}});
    ASSERT_TRUE(alone.ok());
    EXPECT_EQ(alone->first().representations.first(), rep(TypeId::tiff, "tiff"));
}

// With a file URL in the item, the PDF is noted in skippedUTIs but no request is made for it. The
// source gives no URL of its own here, so the record's url has to come from the file URL
// representation.
TEST(CapturedPasteboardItemTest, DocumentTypesBesideFilesAreSkippedUnread)
{
    ScriptedSource source(
        {ScriptedItem{{{TypeId::fileUrl, "file:///home/u/report.pdf"}, {pdf, "%PDF"}}, {}}});
    const Records records = source.capture();
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 1);
    const CapturedPasteboardItem& item = records->first();
    EXPECT_EQ(item.representationUTIs(), QStringList{TypeId::fileUrl});
    EXPECT_EQ(item.skippedUTIs, QStringList{pdf});
    EXPECT_EQ(item.url, QUrl("file:///home/u/report.pdf"));
    EXPECT_EQ(item.fileURL(), QUrl("file:///home/u/report.pdf"));
    EXPECT_FALSE(source.requested.contains(pdf));
}

// An item whose types were all skipped still yields a record, unlike one whose only type arrived
// with zero bytes. The source's URL is dropped because the item offers no URL type.
TEST(CapturedPasteboardItemTest, AnItemOfOnlySkippedTypesIsAnEmptyRecord)
{
    const Records records = captureOf({{{{pdf, "%PDF"}}, QUrl("file:///tmp/x.pdf")}});
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 1);
    EXPECT_TRUE(records->first().representations.isEmpty());
    EXPECT_EQ(records->first().skippedUTIs, QStringList{pdf});
    EXPECT_EQ(records->first().url, std::nullopt);
}

// The PDF that is skipped when alone or beside a file is read and kept beside HTML, in the order
// of the offer.
TEST(CapturedPasteboardItemTest, RichTextKeepsEveryOfferedType)
{
    const Records records = captureOf({{{{TypeId::html, "<b>x</b>"}, {pdf, "%PDF"}}, {}}});
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(records->first().representationUTIs(), QStringList({TypeId::html, pdf}));
    EXPECT_TRUE(records->first().skippedUTIs.isEmpty());
}

// Separates an empty answer from no answer. Zero bytes give success without a record, while an
// item list in which every type fails is unreadable. One answering item is enough for success, but
// a changed clipboard discards even the item already read. For a too-large failure, the type
// decides which of the two size errors is reported.
TEST(CapturedPasteboardItemTest, WhatCountsAsUnreadable)
{
    const struct {
        const char* name;
        QList<ScriptedItem> items;
        // No error means that success is expected and the record count is compared; with an error
        // set, the count is ignored.
        std::optional<ReadError> error;
        qsizetype records;
    } cases[] = {
        {"zero bytes arrived", {{{{TypeId::utf8PlainText, QByteArray("")}}, {}}}, {}, 0},
        {"nothing arrived",
         {{{{TypeId::utf8PlainText, fails(PasteboardError::noData)},
            {TypeId::html, fails(PasteboardError::timedOut)}},
           {}}},
         ReadError::clipboardUnreadable,
         0},
        {"one of two items answered",
         {{{{TypeId::utf8PlainText, fails(PasteboardError::noData)}}, {}},
          {{{TypeId::utf8PlainText, QByteArray("b")}}, {}}},
         {},
         1},
        {"clipboard changed midway",
         {{{{TypeId::utf8PlainText, QByteArray("a")}}, {}},
          {{{TypeId::utf8PlainText, fails(PasteboardError::changed)}}, {}}},
         ReadError::clipboardUnreadable,
         0},
        {"text over the read limit",
         {{{{TypeId::utf8PlainText, fails(PasteboardError::tooLarge)}}, {}}},
         ReadError::contentTooLarge,
         0},
        {"image over the read limit",
         {{{{TypeId::png, fails(PasteboardError::tooLarge)}}, {}}},
         ReadError::imageTooLarge,
         0},
    };
    // A failed ASSERT leaves the whole test, so later rows do not run. The streamed name tells
    // which row stopped it.
    for (const auto& c : cases) {
        const Records records = captureOf(c.items);
        if (c.error) {
            ASSERT_FALSE(records.ok()) << c.name;
            EXPECT_EQ(records.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(records.ok()) << c.name;
            EXPECT_EQ(records->size(), c.records) << c.name;
        }
    }
}

// Capture fills in the MIME type from the identifier and flags the web archive, but not the HTML,
// as usable on this platform family only. The representations stay in offer order.
TEST(CapturedPasteboardItemTest, RepresentationsCarryMimeTypesAndPlatformFlags)
{
    const Records records = captureOf(
        {{{{TypeId::webArchive, "archive"}, {TypeId::html, "<i>x</i>"}, {TypeId::rtf, "{\\rtf1}"}},
          {}}});
    ASSERT_TRUE(records.ok());
    const auto& reps = records->first().representations;
    ASSERT_EQ(reps.size(), 3);
    EXPECT_EQ(reps[0].mime, "application/x-webarchive");
    EXPECT_TRUE(reps[0].platformOnly);
    EXPECT_EQ(reps[1].mime, "text/html");
    EXPECT_FALSE(reps[1].platformOnly);
    EXPECT_EQ(reps[2].mime, "text/rtf");
}

// A file URL wins even when it is listed second, and one that cannot be parsed gives way to the
// web address instead of ending the search. Text without a scheme is refused, although QUrl would
// accept "example.com/a" as a relative path.
TEST(CapturedPasteboardItemTest, FindsTheUrlTheRepresentationsName)
{
    const struct {
        const char* name;
        QList<ClipRepresentation> reps;
        std::optional<QUrl> url;
    } cases[] = {
        {"trimmed web address",
         {rep(TypeId::url, "  https://example.com/a\n")},
         QUrl("https://example.com/a")},
        {"no scheme", {rep(TypeId::url, "example.com/a")}, std::nullopt},
        {"empty text", {rep(TypeId::url, " \n")}, std::nullopt},
        {"file URL first",
         {rep(TypeId::url, "https://example.com"), rep(TypeId::fileUrl, "file:///tmp/a.png")},
         QUrl("file:///tmp/a.png")},
        {"unparsable file URL falls back",
         {rep(TypeId::fileUrl, "::"), rep(TypeId::url, "https://example.com")},
         QUrl("https://example.com")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapturedPasteboardItem::representedURL(c.reps), c.url) << c.name;
}

// The second constructor argument is the URL reported by the source. A local file from the source
// comes first, then a file URL among the representations, then a web address. The last line shows
// that the constructor itself accepts a URL for plain text; leaving it out for such items is done
// during capture.
TEST(CapturedPasteboardItemTest, RecordUrlPrefersLocalFiles)
{
    const QUrl file("file:///tmp/a.png");
    const QUrl otherFile("file:///tmp/b.png");
    const QUrl web("https://example.com/a");
    const auto fileRep = rep(TypeId::fileUrl, file.toEncoded());
    EXPECT_EQ(CapturedPasteboardItem({fileRep}, web).url, file);
    EXPECT_EQ(CapturedPasteboardItem({fileRep}, otherFile).url, otherFile);
    EXPECT_EQ(CapturedPasteboardItem({rep(TypeId::url, web.toEncoded())}, std::nullopt).url, web);
    EXPECT_EQ(CapturedPasteboardItem({rep(TypeId::utf8PlainText, "x")}, web).url, web);
}

// Both items report the same file URL. The text item ignores it, while the URL item takes it ahead
// of its own web address because local files are preferred.
TEST(CapturedPasteboardItemTest, SourceUrlIsTakenOnlyForUrlItems)
{
    const QUrl where("file:///tmp/dropped.txt");
    const Records text = captureOf({{{{TypeId::utf8PlainText, "x"}}, where}});
    EXPECT_EQ(text->first().url, std::nullopt);
    const Records url = captureOf({{{{TypeId::url, "https://a.example"}}, where}});
    EXPECT_EQ(url->first().url, where);
}

// The answer follows the URL and not the type that carried it: a web address under the file URL
// type gives nothing, and a file URL on a plain text record is accepted. A default-constructed
// record has no URL at all.
TEST(CapturedPasteboardItemTest, FileUrlOfARecord)
{
    CapturedPasteboardItem web({rep(TypeId::fileUrl, "https://example.com/a")}, std::nullopt);
    EXPECT_EQ(web.fileURL(), std::nullopt);

    CapturedPasteboardItem typedAsText({rep(TypeId::utf8PlainText, "x")},
                                       QUrl("file:///tmp/x.txt"));
    EXPECT_EQ(typedAsText.fileURL(), QUrl("file:///tmp/x.txt"));
    CapturedPasteboardItem none;
    EXPECT_EQ(none.fileURL(), std::nullopt);
}

TEST(CapturedPasteboardItemTest, ColoursDecodeOrStayAsData)
{
    // Each 16-bit channel is a repeated byte, so 2A, CC and FF come back as #2ACCFF without
    // rounding.
    const QByteArray payload = colorPayload(0x2A2A, 0xCCCC, 0xFFFF, 0xFFFF);
    CapturedPasteboardItem color(
        {rep(PasteboardTypes::cocoaColor, payload), rep(TypeId::utf8PlainText, "#2ACCFF")},
        std::nullopt);
    EXPECT_EQ(color.colorHex, "#2ACCFF");
    ASSERT_TRUE(color.colorFloat);
    // The colour is stored as JSON, so it has to be parsed again before its colour space can be
    // compared.
    EXPECT_EQ(ColorFloat::fromJson(*color.colorFloat)->space, "srgb");

    // The other platform's keyed archive cannot be read here; it is kept as it came.
    const QByteArray foreign("bplist00 NSColor archive");
    CapturedPasteboardItem damaged({rep(TypeId::uikitColor, foreign)}, std::nullopt);
    EXPECT_EQ(damaged.colorHex, std::nullopt);
    EXPECT_EQ(damaged.colorFloat, std::nullopt);
    ASSERT_EQ(damaged.representations.size(), 1);
    EXPECT_EQ(damaged.representations.first().data, foreign);

    // Colour-archive bytes under a type that is no colour are not looked at.
    CapturedPasteboardItem data(
        {ClipRepresentation{PasteboardTypes::colorArchive, TypeId::data, payload, true}},
        std::nullopt);
    // The MIME type here does say colour archive and the payload is decodable, so the missing hex
    // value shows that the type identifier decides.
    EXPECT_EQ(data.colorHex, std::nullopt);
}

// The platform's colour type is stored under the shared colour archive MIME type, and platformOnly
// is what tells its bytes apart from an archive written by ColorArchive.
TEST(CapturedPasteboardItemTest, CaptureMarksPlatformOnlyColourArchives)
{
    const Records records = captureOf({{{{TypeId::uikitColor, "bplist00"}}, {}}});
    ASSERT_TRUE(records.ok());
    EXPECT_EQ(records->first().representations.first().mime, PasteboardTypes::colorArchive);
    EXPECT_TRUE(records->first().representations.first().platformOnly);
}

// An oversized type is left out when what arrived is just as good for the card: a JPEG for a PNG,
// HTML for RTF, text for a private type. Plain text does not replace an oversized image or HTML,
// so those captures fail instead of quietly becoming a poorer card.
TEST(CapturedPasteboardItemTest, ATypeOverTheLimitFailsTheCaptureOnlyWhenItDecidesTheCard)
{
    const qsizetype limit = Pasteboard::representationLimit;
    // One byte past the limit is the smallest payload that the scripted source refuses. QByteArray
    // shares its data, so the rows use one buffer and not a copy each.
    const QByteArray over(limit + 1, 'o');
    const QString bmp = QStringLiteral("com.microsoft.bmp");
    const QString privateType = QStringLiteral("org.example.private-state");
    const struct {
        const char* name;
        QList<std::pair<QString, Answer>> offered;
        // Holds either the identifiers expected to survive, in offer order, or the error that
        // should end the capture.
        std::variant<QStringList, ReadError> expected;
    } cases[] = {
        {"a PNG beside a BMP too large to read",
         {{TypeId::png, "png"}, {bmp, over}},
         QStringList{TypeId::png}},
        {"a JPEG beside a PNG too large to read",
         {{TypeId::png, over}, {TypeId::jpeg, "jpg"}},
         QStringList{TypeId::jpeg}},
        {"a text beside a large private type",
         {{TypeId::utf8PlainText, "t"}, {privateType, over}},
         QStringList{TypeId::utf8PlainText}},
        {"HTML beside RTF too large to read",
         {{TypeId::rtf, over}, {TypeId::html, "<p>h</p>"}},
         QStringList{TypeId::html}},
        {"an image too large beside its name",
         {{TypeId::png, over}, {TypeId::utf8PlainText, "n"}},
         ReadError::imageTooLarge},
        {"HTML too large beside its plain text",
         {{TypeId::html, over}, {TypeId::utf8PlainText, "p"}},
         ReadError::contentTooLarge},
        {"only a large private type", {{privateType, over}}, ReadError::contentTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Records records = captureOf({{c.offered, {}}});
        if (const auto* error = std::get_if<ReadError>(&c.expected)) {
            ASSERT_FALSE(records.ok());
            EXPECT_EQ(records.error(), *error);
            continue;
        }
        // The streamed error is evaluated only when the assertion fails, so error() is not called
        // on a successful result.
        ASSERT_TRUE(records.ok()) << int(records.error());
        ASSERT_EQ(records->size(), 1);
        EXPECT_EQ(records->first().representationUTIs(), std::get<QStringList>(c.expected));
    }
}

// Running out of budget ends the reading without failing the capture. What was read so far is
// kept, and the type that decides the card is read first so that the budget cannot squeeze it out.
TEST(CapturedPasteboardItemTest, ReadingStopsAtTheItemAndCaptureBudgets)
{
    // Blocks of 4 MiB: 60 of them make 240 MiB for the single item, and three items with 15 each
    // make 180 MiB for the capture.
    const QByteArray block(4 << 20, 'b');
    // The private types are numbered because the source answers with the first entry that matches;
    // equal names would keep returning the same one.
    const auto itemWith = [&](int privateTypes) {
        ScriptedItem item;
        for (int i = 0; i < privateTypes; ++i)
            item.answers.append({QStringLiteral("org.example.private-%1").arg(i), block});
        // Last in the offer, but what the card is made of: read before the rest.
        item.answers.append({TypeId::utf8PlainText, "the text"});
        return item;
    };

    ScriptedSource one({itemWith(60)});
    const Records item = one.capture();
    ASSERT_TRUE(item.ok());
    EXPECT_LE(one.handedOver, CapturedPasteboardItem::itemReadBudget);
    // The item offers 61 types, the 60 private ones and the text. Fewer requests than that show
    // that reading stopped early.
    EXPECT_LT(one.requested.size(), 61);
    EXPECT_EQ(one.requested.first(), TypeId::utf8PlainText);
    // The text was requested first but is stored last, so representations follow the offer and not
    // the order of reading.
    EXPECT_EQ(item->first().representations.last(), rep(TypeId::utf8PlainText, "the text"));

    // Here the budget is shared by all three items, yet each must still come out with its text.
    ScriptedSource three({itemWith(15), itemWith(15), itemWith(15)});
    const Records items = three.capture();
    ASSERT_TRUE(items.ok());
    EXPECT_LE(three.handedOver, CapturedPasteboardItem::captureReadBudget);
    ASSERT_EQ(items->size(), 3);
    for (const CapturedPasteboardItem& record : items.value())
        EXPECT_TRUE(record.representationUTIs().contains(TypeId::utf8PlainText));
}

// The hook cancels during the first request, which is still answered. Neither the second type of
// that item nor the second item is asked for, and the text already delivered is not returned as a
// partial result.
TEST(CapturedPasteboardItemTest, ACancelledCaptureStopsReading)
{
    ScriptedSource source({{{{TypeId::utf8PlainText, "a"}, {TypeId::html, "<b>a</b>"}}, {}},
                           {{{TypeId::utf8PlainText, "b"}}, {}}});
    CancellationSource cancel;
    source.onRequest = [&] { cancel.cancel(); };
    const Records records = source.capture(cancel.token());
    ASSERT_FALSE(records.ok());
    EXPECT_EQ(records.error(), ReadError::clipboardUnreadable);
    EXPECT_EQ(source.requested.size(), 1);
}

// The pasteboard itself: its items, and offers right at and over the read limit.
class ReadPasteboardTest : public ::testing::Test {
protected:
    // Each call has to replace what the board held before, because the read limit test offers one
    // row after another on the same board.
    void offer(const QList<QList<std::pair<QString, QByteArray>>>& items)
    {
        QList<PasteboardItem> list;
        for (const auto& types : items) {
            PasteboardItem item;
            for (const auto& [type, bytes] : types)
                item.setData(type, bytes);
            list.append(item);
        }
        board.setExternalItems(list);
    }

    // Runs the whole path from the board to the snapshot, with no scripted answers in between.
    Result<ClipboardCapture::Snapshot, ReadError> read()
    {
        return pinora::testing::await(ClipboardCapture::readPasteboard(board));
    }

    MemoryPasteboard board;
};

// Two items on the board stay two records, each with its own types in offer order.
TEST_F(ReadPasteboardTest, ReadsEveryItem)
{
    offer({{{TypeId::utf8PlainText, "hello"}, {TypeId::html, "<b>hello</b>"}},
           {{TypeId::fileUrl, "file:///tmp/a.png"}}});
    const auto snapshot = read();
    ASSERT_TRUE(snapshot.ok());
    ASSERT_EQ(snapshot->items.size(), 2);
    EXPECT_EQ(snapshot->items[0].representationUTIs(),
              QStringList({TypeId::utf8PlainText, TypeId::html}));
    EXPECT_EQ(snapshot->items[1].fileURL(), QUrl("file:///tmp/a.png"));
}

// Nothing has been offered, so this reads the board in its initial state.
TEST_F(ReadPasteboardTest, EmptyPasteboardGivesNoItems)
{
    const auto snapshot = read();
    ASSERT_TRUE(snapshot.ok());
    EXPECT_TRUE(snapshot->items.isEmpty());
}

// The limit is inclusive: exactly limit bytes are read and one more is refused. The error then
// depends on the type, an image error for PNG and a content error for text and HTML.
TEST_F(ReadPasteboardTest, OffersAreBoundedByTheReadLimit)
{
    const qsizetype limit = Pasteboard::representationLimit;
    const struct {
        QString type;
        qsizetype size;
        std::optional<ReadError> error;
    } cases[] = {
        {TypeId::utf8PlainText, limit, std::nullopt},
        {TypeId::utf8PlainText, limit + 1, ReadError::contentTooLarge},
        {TypeId::html, limit + 1, ReadError::contentTooLarge},
        {TypeId::png, limit, std::nullopt},
        {TypeId::png, limit + 1, ReadError::imageTooLarge},
    };
    for (const auto& c : cases) {
        offer({{{c.type, QByteArray(c.size, 'a')}}});
        const auto snapshot = read();
        if (c.error) {
            ASSERT_FALSE(snapshot.ok()) << c.type.toStdString() << ' ' << c.size;
            EXPECT_EQ(snapshot.error(), *c.error);
        } else {
            ASSERT_TRUE(snapshot.ok()) << c.type.toStdString() << ' ' << c.size;
            // The size is compared so that a payload cut short at the limit would not pass as a
            // success.
            EXPECT_EQ(snapshot->items.first().representations.first().data.size(), c.size);
        }
    }
}

} // namespace
