/*
 * Runs recognition from image bytes to text on pictures drawn here, and tries the limits of decode
 * without the engine. The tests that recognise need a working Tesseract with English data; the
 * first one fails plainly when it is absent.
 */
#include "TextRecognition.h"

#include "AwaitTask.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Goes through a real file format, so that decode has a header to read as it would for a pasted
// image.
QByteArray encoded(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Two lines of large black text on white, as a screenshot of a document would have them.
QByteArray renderedText()
{
    QImage image(1400, 420, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    painter.setFont(font);
    // The boxes span 40 to 180 and 220 to 360 pixels down, so the two lines stay apart within the
    // height of 420.
    painter.drawText(QRect(40, 40, 1320, 140), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Hello Pinora"));
    painter.drawText(QRect(40, 220, 1320, 140), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Clipboard 2026"));
    painter.end();
    return encoded(image);
}

TEST(TextRecognition, EnglishIsAlwaysTheFirstLanguage)
{
    ASSERT_TRUE(TextRecognition::isAvailable());
    EXPECT_EQ(TextRecognition::languages().first(), "eng");
    EXPECT_FALSE(TextRecognition::languages().contains("osd"));
}

TEST(TextRecognition, ReadsRenderedTextAsTrimmedLines)
{
    const auto outcome = await(TextRecognition::text(renderedText()));
    ASSERT_TRUE(outcome);
    const QStringList lines = outcome->split(u'\n');
    // An assertion, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 2) << outcome->toStdString();
    EXPECT_EQ(lines[0], "Hello Pinora");
    EXPECT_EQ(lines[1], "Clipboard 2026");
}

TEST(TextRecognition, BlankImageHasNoText)
{
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto outcome = await(TextRecognition::text(encoded(blank)));
    // Finding no text is a success with an empty string.
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->isEmpty());
}

TEST(TextRecognition, RefusesWhatIsNoImageOrTooLargeToDecode)
{
    EXPECT_EQ(TextRecognition::decode("not an image").error(),
              TextRecognition::Failure::undecodable);
    // A header promising 20,000 by 20,000 pixels (1.6 GB decoded) and almost no data.
    const QByteArray huge = QByteArray("P6\n20000 20000\n255\n") + QByteArray(64, '\0');
    // The 1,600,000,000 bytes promised exceed the limit of 268,435,456, so the size alone decides
    // and the missing pixels are not reached.
    EXPECT_EQ(TextRecognition::decode(huge).error(), TextRecognition::Failure::undecodable);
}

TEST(TextRecognition, LargeImagesAreScaledDownFirst)
{
    QImage wide(6000, 300, QImage::Format_RGB32);
    wide.fill(Qt::white);
    const auto image = TextRecognition::decode(encoded(wide));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 4096);
    // 300 * 4096 / 6000 is 204.8; the margin of 1 leaves room for rounding.
    EXPECT_NEAR(image->height(), 205, 1);
}

TEST(TextRecognition, CancelledRecognitionStops)
{
    CancellationSource source;
    // Cancelled before the task starts, so the outcome does not depend on how fast the engine is.
    source.cancel();
    const auto outcome = await(TextRecognition::text(renderedText(), source.token()));
    EXPECT_EQ(outcome.error(), TextRecognition::Failure::cancelled);
}

} // namespace
