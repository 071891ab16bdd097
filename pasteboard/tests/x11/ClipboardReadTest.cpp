/*
 * Another owner puts data on the X11 clipboard, and the tests check what
 * ClipboardCapture::readPasteboard makes of it. The fixture's board is handed both to the owner
 * and to the reader, and each read is awaited while the owner is still in scope. One test limits
 * how many bytes may be pulled from an owner that offers a great deal; the other checks the items
 * and types built from text, HTML, a PNG and a list of files.
 */
#include "CaptureSnapshot.h"

#include "support/CaptureFixtures.h"

#include "AwaitTask.h"
#include "HostileOwner.h"
#include "ImageUtils.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "X11Pasteboard.h"
#include "XclipOwner.h"

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::HostileOwner;
using pinora::testing::XclipOwner;

namespace {

class ClipboardReadTest : public ::testing::Test {
protected:
    // The owner is a local, so it outlives the awaited read and is gone on return, which lets
    // calls with different targets follow one another. A failed read is recorded as a failure and
    // gives an empty list; the size assertions in the test then stop it before it indexes into
    // nothing.
    QList<CapturedPasteboardItem> readWhileOwned(const QString& target, const QByteArray& bytes)
    {
        XclipOwner owner(board, target, bytes);
        auto snapshot = pinora::testing::await(ClipboardCapture::readPasteboard(board));
        EXPECT_TRUE(snapshot.ok()) << target.toStdString();
        return snapshot.ok() ? snapshot->items : QList<CapturedPasteboardItem>{};
    }

    X11Pasteboard board;
};

TEST_F(ClipboardReadTest, AnOwnerOfferingManyLargeTypesIsReadOnlyUpToTheItemBudget)
{
    // 4 << 20 is 4 MiB, so the 60 targets below offer 240 MiB between them.
    const QByteArray block(4 << 20, 'p');
    QList<HostileOwner::Target> targets;
    for (int i = 0; i < 60; ++i)
        targets.append(
            {.name = "application/x-private-state-" + QByteArray::number(i), .bytes = block});
    // The text comes after all the large types, so finding it in the result shows that they did
    // not crowd it out.
    targets.append(HostileOwner::Target{.name = "UTF8_STRING", .bytes = "what was copied"});
    HostileOwner owner(board, targets);

    const auto snapshot = pinora::testing::await(ClipboardCapture::readPasteboard(board));
    ASSERT_TRUE(snapshot.ok()) << int(snapshot.error());
    ASSERT_EQ(snapshot->items.size(), 1);
    EXPECT_EQ(snapshot->items[0].representations.last().data, "what was copied");
    // The last type asked for may be refused by its size after the owner sent it.
    EXPECT_LE(owner.bytesSent(), CapturedPasteboardItem::itemReadBudget + block.size() + 100);
}

TEST_F(ClipboardReadTest, ReadsWhatXclipPutsOnTheClipboard)
{
    const auto text = readWhileOwned("UTF8_STRING", "héllo");
    ASSERT_EQ(text.size(), 1);
    ASSERT_EQ(text[0].representations.size(), 1);
    EXPECT_EQ(text[0].representations[0].uti, TypeId::utf8PlainText);
    EXPECT_EQ(text[0].representations[0].mime, "text/plain");
    EXPECT_EQ(QString::fromUtf8(text[0].representations[0].data), "héllo");

    const auto html = readWhileOwned("text/html", "<b>bold</b> words");
    ASSERT_EQ(html.size(), 1);
    ASSERT_EQ(html[0].representations.size(), 1);
    EXPECT_EQ(html[0].representations[0].uti, TypeId::html);
    // A containment check, unlike the equality used for the text and the PNG, so markup around the
    // fragment does not matter.
    EXPECT_TRUE(html[0].representations[0].data.contains("<b>bold</b> words"));

    const QByteArray png = pinora::testing::pngBytes();
    const auto image = readWhileOwned("image/png", png);
    ASSERT_EQ(image.size(), 1);
    ASSERT_EQ(image[0].representations.size(), 1);
    EXPECT_EQ(image[0].representations[0].uti, TypeId::png);
    EXPECT_EQ(image[0].representations[0].data, png);
    EXPECT_TRUE(ImageUtils::thumbnail(image[0].representations[0].data, 1));

    const auto files =
        readWhileOwned("text/uri-list", "file:///tmp/a%20b.png\r\nfile:///tmp/notes.txt\r\n");
    // Two lines in one target become two items, one per file, and the line ending after the last
    // one adds no third.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].representationUTIs(), QStringList{TypeId::fileUrl});
    EXPECT_EQ(files[0].fileURL(), QUrl("file:///tmp/a%20b.png"));
    EXPECT_EQ(files[1].fileURL(), QUrl("file:///tmp/notes.txt"));
}

} // namespace
