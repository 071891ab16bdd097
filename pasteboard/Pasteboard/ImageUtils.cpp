/*
 * Recognises image formats by their leading bytes and makes reduced, upright or square versions of
 * images. The format found by sniffing becomes a MIME type and from there a type identifier, with
 * a fallback at each step. Decoding does not use that result: QImageReader inspects the bytes
 * itself, and the JPEG encoder builds on the decoded thumbnail. The functions share no state
 * beyond two constant brand tables.
 */
#include "ImageUtils.h"

#include "UniformType.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QImageWriter>

namespace pinora::ImageUtils {
namespace {

bool startsWith(const QByteArray& bytes, qsizetype offset, QByteArrayView prefix)
{
    // The length test must come first, since slicing a view beyond its end is not allowed.
    return bytes.size() >= offset + prefix.size() &&
           QByteArrayView(bytes).sliced(offset, prefix.size()) == prefix;
}

} // namespace

const QSet<QString>& avifBrands()
{
    static const QSet<QString> brands{QStringLiteral("avif"), QStringLiteral("avis")};
    return brands;
}

const QSet<QString>& heicBrands()
{
    static const QSet<QString> brands{
        QStringLiteral("heic"), QStringLiteral("heix"), QStringLiteral("heim"),
        QStringLiteral("heis"), QStringLiteral("hevc"), QStringLiteral("hevx"),
        QStringLiteral("hevm"), QStringLiteral("hevs"), QStringLiteral("mif1"),
        QStringLiteral("mif2"), QStringLiteral("msf1"),
    };
    return brands;
}

std::optional<QString> sniffMimeType(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(12);
    if (startsWith(head, 0, "\x89PNG"))
        return QStringLiteral("image/png");
    if (startsWith(head, 0, "\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (startsWith(head, 0, "GIF8"))
        return QStringLiteral("image/gif");
    if (head.size() >= 12 && startsWith(head, 0, "RIFF") && startsWith(head, 8, "WEBP"))
        return QStringLiteral("image/webp");
    // The explicit length of 4 keeps the zero byte in the pattern; a view made from the bare
    // literal would end at it. The two patterns are the big-endian and little-endian forms.
    if (startsWith(head, 0, QByteArrayView("MM\x00*", 4)) ||
        startsWith(head, 0, QByteArrayView("II*\x00", 4)))
        return QStringLiteral("image/tiff");
    if (startsWith(head, 0, "BM"))
        return QStringLiteral("image/bmp");
    // In this container bytes 4 to 7 hold "ftyp" and bytes 8 to 11 the major brand, so "ftyp"
    // followed by "avif" gives "image/avif". A brand in neither table leaves the format unknown.
    if (head.size() >= 12 && startsWith(head, 4, "ftyp")) {
        const QString brand = QString::fromUtf8(head.mid(8, 4));
        if (avifBrands().contains(brand))
            return QStringLiteral("image/avif");
        if (heicBrands().contains(brand))
            return QStringLiteral("image/heic");
    }
    return std::nullopt;
}

QString mimeType(const QByteArray& bytes)
{
    return sniffMimeType(bytes).value_or(QStringLiteral("image/jpeg"));
}

QString typeIdentifier(const QByteArray& bytes)
{
    const auto type = UniformType::fromMimeType(mimeType(bytes), TypeId::data);
    return type ? type->identifier() : TypeId::png;
}

std::optional<QImage> thumbnail(const QByteArray& bytes, int maxPixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int side = std::max(1, maxPixelSize);
    // The square bound fits the longer side whichever way the image is turned afterwards: 4000 by
    // 3000 with a limit of 400 decodes at 400 by 300. At 10000 by 10 the height would round down
    // to 0, so it is raised to 1. Smaller images are not enlarged.
    if (size.isValid() && std::max(size.width(), size.height()) > side)
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1}));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Formats that cannot scale while decoding are scaled afterwards.
    if (std::max(image.width(), image.height()) > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage squareCropped(const QImage& image)
{
    const int side = std::min(image.width(), image.height());
    if (image.width() == image.height())
        return image;
    // The offsets round down: 7 by 4 gives a 4 by 4 square starting at column 1, with one column
    // dropped on the left and two on the right.
    const QImage cropped =
        image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    // A copy that could not be allocated is null; the uncropped image is returned then.
    return cropped.isNull() ? image : cropped;
}

std::optional<QByteArray> jpegThumbnail(const QByteArray& bytes, int maxPixelSize)
{
    const auto image = thumbnail(bytes, maxPixelSize);
    if (!image)
        return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    if (!writer.write(*image))
        return std::nullopt;
    return out;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace pinora::ImageUtils
