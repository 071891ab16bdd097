#include "CaptureSnapshot.h"

#include "ImageUtils.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "X11Pasteboard.h"

#include "../../../platform/pasteboard/tests/AwaitTask.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

template <typename Condition> void spinUntil(Condition condition)
{
    QDeadlineTimer deadline(20000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Another program, xclip, owning the clipboard with one target; the reading waits until
// the pasteboard has seen it take over and the change count has settled.
class XclipOwner {
public:
    XclipOwner(X11Pasteboard& board, const QString& target, const QByteArray& bytes)
    {
        const qint64 before = board.changeCount();
        m_process.start("xclip", {"-selection", "clipboard", "-quiet", "-t", target, "-i"});
        m_process.waitForStarted();
        m_process.write(bytes);
        m_process.closeWriteChannel();
        spinUntil([&] {
            const auto types = pinora::testing::await(board.itemTypes());
            return board.changeCount() != before && types.ok() && !types->isEmpty();
        });
        for (int round = 0; round < 20; ++round) {
            const qint64 seen = board.changeCount();
            QDeadlineTimer quiet(150);
            while (!quiet.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (board.changeCount() == seen)
                break;
        }
    }
    ~XclipOwner()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

QByteArray pngBytes()
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ClipboardReadTest : public ::testing::Test {
protected:
    QList<CapturedPasteboardItem> readWhileOwned(const QString& target, const QByteArray& bytes)
    {
        XclipOwner owner(board, target, bytes);
        auto snapshot = pinora::testing::await(ClipboardCapture::readPasteboard(board));
        EXPECT_TRUE(snapshot.ok()) << target.toStdString();
        return snapshot.ok() ? snapshot->items : QList<CapturedPasteboardItem>{};
    }

    X11Pasteboard board;
};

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
    EXPECT_TRUE(html[0].representations[0].data.contains("<b>bold</b> words"));

    const QByteArray png = pngBytes();
    const auto image = readWhileOwned("image/png", png);
    ASSERT_EQ(image.size(), 1);
    ASSERT_EQ(image[0].representations.size(), 1);
    EXPECT_EQ(image[0].representations[0].uti, TypeId::png);
    EXPECT_EQ(image[0].representations[0].data, png);
    EXPECT_TRUE(ImageUtils::thumbnail(image[0].representations[0].data, 1));

    const auto files =
        readWhileOwned("text/uri-list", "file:///tmp/a%20b.png\r\nfile:///tmp/notes.txt\r\n");
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].representationUTIs(), QStringList{TypeId::fileUrl});
    EXPECT_EQ(files[0].fileURL(), QUrl("file:///tmp/a%20b.png"));
    EXPECT_EQ(files[1].fileURL(), QUrl("file:///tmp/notes.txt"));
}

} // namespace
