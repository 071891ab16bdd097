/*
 * Runs the pasteboard writer against an in-memory pasteboard and looks at what ends up there. An
 * item is a list of entries, each holding known bytes or a promise, which is a function that makes
 * the bytes on request. The tests follow that data through filtering, the order of the types, and
 * the lifetime of the providers behind the promises. The fixture puts known content on the board
 * first, so a test can tell an untouched board from one that was cleared.
 */
#include "PasteboardWriter.h"

#include "MemoryPasteboard.h"
#include "PromisedData.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace pinora;
using PasteboardWriter::Entry;
using PasteboardWriter::Item;

namespace {

// The MIME type defaults to text/plain even for other identifiers, because these tests select data
// by type identifier.
ClipRepresentation rep(const QString& uti, const QByteArray& data,
                       const QString& mime = QStringLiteral("text/plain"))
{
    return ClipRepresentation{mime, uti, data, false};
}

// Builds the item without the writer, so it can stand for content that came from another program.
PasteboardItem externalText(const QByteArray& text)
{
    PasteboardItem item;
    item.setData(QStringLiteral("public.utf8-plain-text"), text);
    return item;
}

class PasteboardWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.setExternalItems({externalText("before")});
        // The count is static and not tied to one board, so tests compare against this starting
        // value and not against zero.
        liveBefore = PromisedData::liveCount();
    }

    MemoryPasteboard board;
    qsizetype liveBefore = 0;
};

// The items fail for different reasons: a missing identifier, a MIME type in its place, empty
// bytes, the same two identifier problems in promises, and no entries. The unchanged count shows
// that nothing is cleared when there is nothing to write, so the earlier content survives.
TEST_F(PasteboardWriterTest, NothingWritableLeavesThePasteboardAlone)
{
    const qint64 count = board.changeCount();
    const QList<Item> unwritable{
        {Entry::data(rep(QString(), "no type"))},
        {Entry::data(rep(QStringLiteral("text/plain"), "a MIME type, not a type identifier"))},
        {Entry::data(rep(QStringLiteral("public.utf8-plain-text"), QByteArray()))},
        {Entry::promised(QString(), [] { return QByteArray("x"); })},
        {Entry::promised(QStringLiteral("image/tiff"), [] { return QByteArray("x"); })},
        {},
    };
    EXPECT_FALSE(PasteboardWriter::write(unwritable, board));
    EXPECT_EQ(board.changeCount(), count);
    ASSERT_EQ(board.items().size(), 1);
    EXPECT_EQ(board.items()[0].data("public.utf8-plain-text"), QByteArray("before"));
}

// The first item loses its empty HTML but is still written for its text. The second has nothing
// left and is dropped, so the third lands at index 1.
TEST_F(PasteboardWriterTest, ItemsLeftEmptyAreDroppedAndTheRestKeepTheirOrder)
{
    const QList<Item> items{
        {Entry::data(rep("public.utf8-plain-text", "first")),
         Entry::data(rep("public.html", QByteArray()))},
        {Entry::data(rep("text/html", "<b>dropped</b>"))},
        {Entry::data(rep("public.png", "png bytes", "image/png")),
         Entry::data(rep("public.utf8-plain-text", "third"))},
    };
    EXPECT_TRUE(PasteboardWriter::write(items, board));
    ASSERT_EQ(board.items().size(), 2);
    EXPECT_EQ(board.items()[0].types(), QStringList{"public.utf8-plain-text"});
    EXPECT_EQ(board.items()[1].types(), (QStringList{"public.png", "public.utf8-plain-text"}));
    EXPECT_EQ(board.items()[1].data("public.utf8-plain-text"), QByteArray("third"));
}

// TIFF is promised twice: it is declared once and the later function answers, so the first one is
// not run. Known data goes ahead of promises even though a promise was listed first.
TEST_F(PasteboardWriterTest, PromisedTypesComeAfterKnownOnesAndAreMadeOnEveryRequest)
{
    std::atomic<int> firstCalls = 0;
    std::atomic<int> secondCalls = 0;
    const Item item{
        Entry::promised("public.tiff",
                        [&] {
                            ++firstCalls;
                            return QByteArray("first");
                        }),
        Entry::data(rep("public.png", "png", "image/png")),
        Entry::promised("public.tiff",
                        [&] {
                            ++secondCalls;
                            return QByteArray("second");
                        }),
        Entry::promised("public.jpeg", [] { return QByteArray(); }),
    };
    ASSERT_TRUE(PasteboardWriter::write({item}, board));
    ASSERT_EQ(board.items().size(), 1);
    const PasteboardItem& written = board.items()[0];
    const QStringList types = written.types();
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types[0], "public.png");
    EXPECT_EQ(types.count("public.tiff"), 1);
    EXPECT_EQ(secondCalls, 0); // declared only

    // Results are not cached: two reads run the function twice.
    EXPECT_EQ(written.data("public.tiff"), QByteArray("second"));
    EXPECT_EQ(written.data("public.tiff"), QByteArray("second"));
    EXPECT_EQ(secondCalls, 2);
    EXPECT_EQ(firstCalls, 0);
    // A function that makes nothing gives empty data, though its type stays declared and counts
    // among the three above.
    EXPECT_EQ(written.data("public.jpeg"), QByteArray());
}

TEST_F(PasteboardWriterTest, AProviderAnswersOnlyItsOwnTypes)
{
    const auto provider = PromisedData::make({{"public.tiff", [] { return QByteArray("t"); }}});
    EXPECT_EQ(provider->provideData("public.tiff"), QByteArray("t"));
    EXPECT_EQ(provider->provideData("public.png"), QByteArray());
}

TEST_F(PasteboardWriterTest, ProvidersLiveUntilThePasteboardIsDoneWithThem)
{
    const Item promised{Entry::promised("public.tiff", [] { return QByteArray("t"); })};
    // Each written item gets a provider of its own, even when the same item is passed twice, hence
    // two more.
    ASSERT_TRUE(PasteboardWriter::write({promised, promised}, board));
    EXPECT_EQ(PromisedData::liveCount(), liveBefore + 2);

    // Replacing the content finishes the providers of what was there.
    board.setExternalItems({externalText("someone else")});
    EXPECT_EQ(PromisedData::liveCount(), liveBefore);
}

TEST_F(PasteboardWriterTest, ARefusedWriteReleasesItsProvidersAndLeavesThePasteboardCleared)
{
    // The content from SetUp is gone after a refusal, because clearing comes before the new items
    // are accepted. The provider must be released on this path too, or it would stay alive with no
    // content that needs it.
    board.refuseWrites = true;
    const Item item{Entry::data(rep("public.png", "png", "image/png")),
                    Entry::promised("public.tiff", [] { return QByteArray("t"); })};
    EXPECT_FALSE(PasteboardWriter::write({item}, board));
    EXPECT_EQ(PromisedData::liveCount(), liveBefore);
    EXPECT_TRUE(board.items().isEmpty());
}

TEST_F(PasteboardWriterTest, AWriterInBetweenMakesTheWriteReportFailure)
{
    // The hook replaces the content during the write, as another program could. The write must
    // then return false although its data was valid, since the caller cannot count on finding it
    // on the board.
    board.beforeWrite = [&] { board.setExternalItems({externalText("in between")}); };
    EXPECT_FALSE(
        PasteboardWriter::writeRepresentations({rep("public.utf8-plain-text", "mine")}, board));
}

TEST_F(PasteboardWriterTest, WriteRepresentationsWritesOneItemInTheGivenOrder)
{
    EXPECT_TRUE(
        PasteboardWriter::writeRepresentations({rep("public.utf8-plain-text", "hello")}, board));
    ASSERT_EQ(board.items().size(), 1);
    EXPECT_EQ(board.items()[0].types(), QStringList{"public.utf8-plain-text"});
    EXPECT_EQ(board.items()[0].data("public.utf8-plain-text"), QByteArray("hello"));
}

} // namespace
