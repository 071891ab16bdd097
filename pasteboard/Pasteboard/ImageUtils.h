#pragma once

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <optional>

// Image operations shared by capture, copy-out and sync. JPEG is the only format the
// program encodes; AVIF and HEIC are only recognised.
namespace pinora::ImageUtils {

// The largest image or file the capture accepts: 20 MiB.
inline constexpr qint64 maxImageBytes = 20'971'520;

const QSet<QString>& avifBrands();
const QSet<QString>& heicBrands();

// The image format the first bytes announce, or nothing.
std::optional<QString> sniffMimeType(const QByteArray& bytes);
// sniffMimeType, else "image/jpeg".
QString mimeType(const QByteArray& bytes);
// The type identifier of mimeType; "public.png" when the registry has none.
QString typeIdentifier(const QByteArray& bytes);

// The first image of the bytes decoded, turned upright, its longer side at most
// `maxPixelSize`; nothing when the bytes do not decode.
std::optional<QImage> thumbnail(const QByteArray& bytes, int maxPixelSize);
// The centred square of the shorter side.
QImage squareCropped(const QImage& image);
// A thumbnail as JPEG at quality 80, or nothing.
std::optional<QByteArray> jpegThumbnail(const QByteArray& bytes, int maxPixelSize);

// 64 lower-case hexadecimal characters.
QString sha256Hex(const QByteArray& bytes);

} // namespace pinora::ImageUtils
