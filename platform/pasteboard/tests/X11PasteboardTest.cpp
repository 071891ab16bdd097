/*
 * Exercises X11Pasteboard against other clipboard owners and readers on a live X server.
 * XclipOwner and HostileOwner play the program being read from, the second with control over chunk
 * size, pace and announced size, while xclipRead() plays the program that pastes. Reads finish on
 * the event loop, so tests drive it through await(), or through run() where a read that never ends
 * must fail the test instead of hanging it.
 */
#include "X11Pasteboard.h"

#include "AwaitTask.h"
#include "HostileOwner.h"
#include "TestSupport.h"
#include "XclipOwner.h"

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::HostileOwner;
using pinora::testing::XclipOwner;
using pinora::testing::xclipRead;

namespace {

// Googletest builds a new fixture for each test, so change counts, timings and written items do
// not carry over.
class X11PasteboardTest : public ::testing::Test {
protected:
    X11Pasteboard board;
};

TEST_F(X11PasteboardTest, ReadsWhatAnotherProgramOffers)
{
    // A null type stands for a target with no known pasteboard type, which has to appear under a
    // generated name starting with "dyn.". The read column differs from the offered one only for
    // STRING, whose Latin-1 byte E9 comes back as the two UTF-8 bytes of é.
    const struct {
        const char* target;
        QByteArray offered;
        const char* type;
        QByteArray read;
    } cases[] = {
        {"UTF8_STRING", "héllo ✓", "public.utf8-plain-text", "héllo ✓"},
        {"STRING", "caf\xe9", "public.utf8-plain-text", "café"},
        {"text/html", "<b>bold</b>", "public.html", "<b>bold</b>"},
        {"image/png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, '\7'), "public.png",
         QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(2000, '\7')},
        {"application/x-pinora-test", "raw", nullptr, "raw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        XclipOwner owner(board, QString::fromLatin1(c.target), c.offered);
        const auto types = pinora::testing::await(board.itemTypes());
        ASSERT_TRUE(types.ok()) << types.error().message.toStdString();
        ASSERT_EQ(types->size(), 1);
        ASSERT_EQ(types->at(0).size(), 1);
        const QString type = types->at(0).at(0);
        if (c.type)
            EXPECT_EQ(type, QString::fromLatin1(c.type));
        else
            EXPECT_TRUE(type.startsWith(QLatin1String("dyn."))) << type.toStdString();
        // Reads by the type the listing gave, so the generated name must also lead back to its
        // original target.
        const auto data = pinora::testing::await(board.data(0, type));
        ASSERT_TRUE(data.ok()) << data.error().message.toStdString();
        EXPECT_EQ(data.value(), c.read);
    }
}

TEST_F(X11PasteboardTest, AFileListReadsAsOneItemPerFile)
{
    // Four lines make three items, as the comment line is skipped.
    XclipOwner owner(board, "text/uri-list",
                     "# from a file manager\r\nfile:///tmp/a.png\r\nfile:///tmp/b%20c.txt\r\n"
                     "https://example.test/page\r\n");
    const auto types = pinora::testing::await(board.itemTypes());
    ASSERT_TRUE(types.ok());
    EXPECT_EQ(types.value(),
              (QList<QStringList>{{"public.file-url"}, {"public.file-url"}, {"public.url"}}));
    // The item index selects the line of the list, and the escape %20 is not decoded.
    EXPECT_EQ(pinora::testing::await(board.data(1, "public.file-url")).value(),
              "file:///tmp/b%20c.txt");
    EXPECT_EQ(pinora::testing::await(board.data(2, "public.url")).value(),
              "https://example.test/page");
    // Item 2 is a web link, so it has public.url only; asking it for a file URL is missing data
    // rather than a failure of the read.
    EXPECT_EQ(pinora::testing::await(board.data(2, "public.file-url")).error().code,
              PasteboardError::noData);
}

TEST_F(X11PasteboardTest, OffersOverTheLimitAreRefusedUnread)
{
    {
        // Small enough for one property: refused on its announced size.
        XclipOwner owner(board, "image/png", QByteArray(5000, 'p'));
        ASSERT_TRUE(pinora::testing::await(board.itemTypes()).ok());
        // One byte under the size is refused and the exact size is accepted, which pins the limit
        // as inclusive.
        const auto data = pinora::testing::await(board.data(0, "public.png", 4999));
        ASSERT_FALSE(data.ok());
        EXPECT_EQ(data.error().code, PasteboardError::tooLarge);
        EXPECT_TRUE(pinora::testing::await(board.data(0, "public.png", 5000)).ok());
    }
    {
        // 30 MB travels incrementally; the announcement alone is enough to refuse it.
        XclipOwner owner(board, "image/png", QByteArray(30 * 1024 * 1024, 'q'));
        ASSERT_TRUE(pinora::testing::await(board.itemTypes()).ok());
        // Uses the default limit, so this case depends on representationLimit staying below
        // 31,457,280 bytes.
        const auto data = pinora::testing::await(board.data(0, "public.png"));
        ASSERT_FALSE(data.ok());
        EXPECT_EQ(data.error().code, PasteboardError::tooLarge);
    }
}

TEST_F(X11PasteboardTest, AnOwnerThatDoesNotPlayFairCannotHoldOrFloodARead)
{
    // Both limits are shortened to keep the test quick, and the deadline is longer than the
    // silence so that each can be the one that ends a read.
    board.setOwnerTimeout(1000);
    board.setReadDeadline(2500);
    const QByteArray bytes(8 << 20, 'h');
    const qint64 limit = 1 << 20;
    // In the first case about 25 bytes fit into 2500 ms, so 100 leaves slack, while all 1000 would
    // take 100 s. In the third, sixteen chunks of 65,536 bytes fill the limit of 1,048,576
    // exactly; the seventeenth is sent but refused after its size is seen, hence one chunk on top.
    // In the last, the announcement is refused before any chunk is requested.
    const struct {
        const char* name;
        HostileOwner::Target target;
        PasteboardError::Code error;
        // At most this many bytes go out before the read gives up.
        qint64 mostSent;
    } cases[] = {
        {"a byte every 100 ms, each well within the silence allowed",
         {.name = "image/png", .bytes = bytes.left(1000), .chunk = 1, .chunkDelayMs = 100},
         PasteboardError::timedOut,
         100},
        {"stops half-way",
         {.name = "image/png", .bytes = bytes.left(4000), .chunk = 1000, .stopAfter = 2000},
         PasteboardError::timedOut,
         2000},
        {"announces little and sends more than the limit",
         {.name = "image/png", .bytes = bytes, .chunk = 64 << 10, .announced = 10},
         PasteboardError::tooLarge,
         limit + (64 << 10)},
        {"announces more than the limit",
         {.name = "image/png", .bytes = bytes, .chunk = 64 << 10},
         PasteboardError::tooLarge,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostileOwner owner(board, {c.target});
        const auto data = pinora::testing::run(board.data(0, "public.png", limit), 20'000);
        // An empty result means the read was still running when the cap passed, which is a
        // different failure from a wrong error code.
        ASSERT_TRUE(data.has_value()) << "the read did not end";
        ASSERT_FALSE(data->ok());
        EXPECT_EQ(data->error().code, c.error) << data->error().message.toStdString();
        // An upper bound rather than an exact count, because the number of bytes sent depends on
        // timing.
        EXPECT_LE(owner.bytesSent(), c.mostSent);
    }
}

TEST_F(X11PasteboardTest, AReadFromASlowOwnerStopsWhenCancelled)
{
    // Far longer than the test waits: only cancelling can end this read in time.
    board.setReadDeadline(600'000);
    // At one byte per 50 ms the whole answer would take 5000 s, and each gap is far below the
    // default silence limit of 3000 ms, so neither completion nor silence can end the read first.
    HostileOwner owner(
        board,
        {{.name = "image/png", .bytes = QByteArray(100'000, 's'), .chunk = 1, .chunkDelayMs = 50}});
    CancellationSource cancel;
    // A QCoro task starts running when it is called, so the transfer is under way before anything
    // awaits it.
    auto reading = board.data(0, "public.png", Pasteboard::representationLimit, cancel.token());
    // Waiting for three bytes puts the cancellation in the middle of an incremental transfer, not
    // before the request.
    ASSERT_TRUE(pinora::testing::spinUntil([&] { return owner.bytesSent() >= 3; }));
    cancel.cancel();
    const auto data = pinora::testing::run(std::move(reading), 10'000);
    ASSERT_TRUE(data.has_value()) << "the read did not end";
    ASSERT_FALSE(data->ok());
    EXPECT_EQ(data->error().code, PasteboardError::cancelled);

    // A token that has already fired stops the listing as well.
    EXPECT_EQ(pinora::testing::await(board.itemTypes(cancel.token())).error().code,
              PasteboardError::cancelled);
}

TEST_F(X11PasteboardTest, AnEmptyClipboardHasNoItems)
{
    board.clearContents();
    const auto types = pinora::testing::await(board.itemTypes());
    // Having nothing to read is a successful, empty listing and not a noData error.
    ASSERT_TRUE(types.ok());
    EXPECT_TRUE(types->isEmpty());
}

class TiffProvider final : public PasteboardDataProvider {
public:
    QByteArray provideData(const QString& type) override
    {
        ++calls;
        // The length is given because the bytes contain a zero; without it the array would end
        // after three.
        return type == QLatin1String("public.tiff") ? QByteArray("II*\0tiff", 8) : QByteArray();
    }
    void finished() override { ++finishes; }
    std::atomic<int> calls = 0;
    std::atomic<int> finishes = 0;
};

// Writes one item with direct and promised types, pastes it as another program would, reads it
// back through the board, and last lets another owner replace it.
TEST_F(X11PasteboardTest, WrittenRepresentationsReadBackInOtherPrograms)
{
    const QByteArray color("\xff\xff\x00\x80\x00\x00\xff\xff", 8);
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'z');
    auto provider = std::make_shared<TiffProvider>();
    PasteboardItem item;
    item.setData("public.utf8-plain-text", "Grüße");
    item.setData("public.html", "<i>Grüße</i>");
    item.setData("public.png", png);
    item.setData("com.apple.cocoa.pasteboard.color", color);
    item.setData("com.brackwell.Pinora.card-reference", "0A1B");
    ASSERT_TRUE(item.setDataProvider(provider, {"public.tiff"}));

    const qint64 cleared = board.clearContents();
    ASSERT_TRUE(board.writeItems({item}));
    // The clear has already counted this change, so writing after it must not count again.
    EXPECT_EQ(board.changeCount(), cleared);
    // Writing only announces the TIFF; the provider is not asked until someone pastes it.
    EXPECT_EQ(provider->calls, 0);

    const QByteArray targets = xclipRead("TARGETS");
    // The text, HTML, image and color types are offered under the names X11 programs look for,
    // while a type without such a name keeps its own.
    for (const char* target : {"UTF8_STRING", "text/html", "image/png", "application/x-color",
                               "image/tiff", "com.brackwell.Pinora.card-reference"})
        EXPECT_TRUE(targets.split('\n').contains(target)) << target << " in " << targets.data();

    EXPECT_EQ(xclipRead("UTF8_STRING"), "Grüße");
    EXPECT_EQ(xclipRead("text/html"), "<i>Grüße</i>");
    EXPECT_EQ(xclipRead("image/png"), png);
    EXPECT_EQ(xclipRead("com.brackwell.Pinora.card-reference"), "0A1B");
    EXPECT_EQ(xclipRead("image/tiff"), QByteArray("II*\0tiff", 8));
    EXPECT_EQ(xclipRead("image/tiff"), QByteArray("II*\0tiff", 8));
    // Each paste of the TIFF asks the provider again, and listing TARGETS or reading the other
    // formats did not ask it at all.
    EXPECT_EQ(provider->calls, 2);
    EXPECT_EQ(xclipRead("application/x-color").size(), 8);

    // Reading our own clipboard gives back the item as written.
    const auto types = pinora::testing::await(board.itemTypes());
    ASSERT_TRUE(types.ok());
    // The types come back under their pasteboard names and in the order written, including the
    // promised one, with no detour through X11 targets.
    EXPECT_EQ(types.value(), QList<QStringList>{item.types()});

    // Another owner takes over: one change, and the provider is released.
    EXPECT_EQ(provider->finishes, 0);
    {
        XclipOwner owner(board, "UTF8_STRING", "theirs");
        // Losing the selection counts as exactly one change, and finished() is called once, not
        // once for each promised type.
        EXPECT_EQ(board.changeCount(), cleared + 1);
        EXPECT_EQ(provider->finishes, 1);
    }
}

TEST_F(X11PasteboardTest, SeveralItemsShareOneSelection)
{
    PasteboardItem text;
    text.setData("public.html", "<p>a</p><p>b</p>");
    text.setData("public.utf8-plain-text", "a\nb");
    PasteboardItem first;
    first.setData("public.file-url", "file:///tmp/one.png");
    PasteboardItem second;
    second.setData("public.file-url", "file:///tmp/two.png");

    board.clearContents();
    // The text item sits between the two files, so the checks below also show that the URLs are
    // gathered across it in item order.
    ASSERT_TRUE(board.writeItems({first, text, second}));
    EXPECT_EQ(xclipRead("text/uri-list"), "file:///tmp/one.png\r\nfile:///tmp/two.png\r\n");
    EXPECT_EQ(xclipRead("UTF8_STRING"), "a\nb");
    EXPECT_EQ(xclipRead("text/html"), "<p>a</p><p>b</p>");

    // Our own reader still sees the three items.
    const auto types = pinora::testing::await(board.itemTypes());
    ASSERT_TRUE(types.ok());
    // Other programs see one merged offer, while the board answers from the items it kept and so
    // preserves their boundaries.
    EXPECT_EQ(types->size(), 3);
}

} // namespace
