/*
 * Checks image handling on images built in memory: telling formats by their leading bytes,
 * thumbnails, the centre crop and the SHA-256 text. Recognition and decoding are separate steps,
 * so damaged bytes can have a type and still give no thumbnail.
 */
#include "ImageUtils.h"

#include "TestSupport.h"
#include "UniformType.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// The transformation is only recorded in the file; the pixels are stored as given, so a reader has
// to apply it.
QByteArray
encoded(const QImage& image, const char* format,
        QImageIOHandler::Transformation transformation = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

QImage filled(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QByteArray isoMedia(const char* brand)
{
    // The literal is split because the f would otherwise be read as part of the hex escape. The
    // length 8 is passed because the leading zero bytes would end a plain C string at once.
    return QByteArray("\0\0\0\x18"
                      "ftyp",
                      8) +
           QByteArray(brand) + QByteArray(8, '\0');
}

TEST(ImageUtilsTest, RecognisesFormatsByTheirFirstBytes)
{
    // The signature alone decides, so a damaged PNG is still image/png. RIFF also holds WAVE
    // audio, so the word after the size has to be checked as well. Entries with zero bytes pass
    // their length explicitly.
    const struct {
        QByteArray bytes;
        std::optional<QString> mime;
    } cases[] = {
        {QByteArray("\x89PNG damaged"), "image/png"},
        {QByteArray("\xFF\xD8\xFF"), "image/jpeg"},
        {QByteArray("GIF89a"), "image/gif"},
        {QByteArray("GIF"), std::nullopt},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), "image/webp"},
        {QByteArray("RIFF\0\0\0\0WAVEfmt ", 16), std::nullopt},
        {QByteArray("MM\0*", 4), "image/tiff"},
        {QByteArray("II*\0", 4), "image/tiff"},
        {QByteArray("BM"), "image/bmp"},
        {QByteArray("B"), std::nullopt},
        {isoMedia("mif1"), "image/heic"},
        {isoMedia("heic"), "image/heic"},
        {isoMedia("avis"), "image/avif"},
        {isoMedia("mp42"), std::nullopt},
        {QByteArray(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageUtils::sniffMimeType(c.bytes), c.mime) << c.bytes.toHex().toStdString();
}

TEST(ImageUtilsTest, UnknownBytesAreTypedAsJpeg)
{
    // No format matches here, and JPEG is the fallback instead of an empty result.
    EXPECT_EQ(ImageUtils::mimeType("no image here"), "image/jpeg");
    EXPECT_EQ(ImageUtils::typeIdentifier("no image here"), TypeId::jpeg);
    EXPECT_EQ(ImageUtils::typeIdentifier(isoMedia("avif")), TypeId::avif);
    EXPECT_EQ(ImageUtils::typeIdentifier(encoded(filled(2, 2), "png")), TypeId::png);
}

TEST(ImageUtilsTest, ThumbnailsKeepAspectAndDecodeOnlyImages)
{
    const QByteArray png = encoded(filled(300, 200), "png");
    const auto small = ImageUtils::thumbnail(png, 30);
    ASSERT_TRUE(small);
    // The longer side is scaled to the limit: 300 becomes 30, and so 200 becomes 20.
    EXPECT_EQ(small->size(), QSize(30, 20));
    // A decode check asks for one pixel.
    EXPECT_TRUE(ImageUtils::thumbnail(png, 1));
    // Small images are not blown up.
    EXPECT_EQ(ImageUtils::thumbnail(png, 1000)->size(), QSize(300, 200));
    // The signature is right, but nothing decodable follows it.
    EXPECT_EQ(ImageUtils::thumbnail(QByteArray("\x89PNG\r\n\x1a\n broken"), 10), std::nullopt);
}

TEST(ImageUtilsTest, ThumbnailsFollowTheRecordedOrientation)
{
    // Stored as 40 by 20, the image stands upright as 20 by 40; fitting that into 20 gives 10 by
    // 20.
    const QByteArray rotated =
        encoded(filled(40, 20), "jpeg", QImageIOHandler::TransformationRotate90);
    const auto upright = ImageUtils::thumbnail(rotated, 20);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(10, 20));
}

TEST(ImageUtilsTest, JpegThumbnailOfAPhoto)
{
    const auto jpeg = ImageUtils::jpegThumbnail(encoded(filled(4000, 3000), "jpeg"), 400);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(ImageUtils::sniffMimeType(*jpeg), "image/jpeg");
    EXPECT_EQ(QImage::fromData(*jpeg).size(), QSize(400, 300));
    EXPECT_EQ(ImageUtils::jpegThumbnail("nothing", 400), std::nullopt);
}

TEST(ImageUtilsTest, SquareCropTakesTheCentre)
{
    // The crop starts at column (300 - 200) / 2 = 50, so the white pixel lands on the left edge.
    // The green one beside it would show up if the crop began one column early.
    QImage image = filled(300, 200, Qt::black);
    image.setPixelColor(50, 0, Qt::white);
    image.setPixelColor(49, 0, Qt::green);
    const QImage square = ImageUtils::squareCropped(image);
    EXPECT_EQ(square.size(), QSize(200, 200));
    EXPECT_EQ(square.pixelColor(0, 0), QColor(Qt::white));
    const QImage already = filled(5, 5);
    EXPECT_EQ(ImageUtils::squareCropped(already), already);
}

TEST(ImageUtilsTest, Sha256IsLowerCaseHex)
{
    // Empty input has a digest too and is not treated as a failure.
    EXPECT_EQ(ImageUtils::sha256Hex({}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ImageUtils::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
