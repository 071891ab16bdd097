/*
 * Makes small images, representations and temporary files for the capture tests.
 */
#include "support/CaptureFixtures.h"

#include "PasteboardTypes.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>

namespace pinora::testing {

QByteArray imageBytes(const char* format, QColor color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngBytes()
{
    return imageBytes("PNG");
}

// The MIME type and the platform mark both follow from the type identifier, so the three cannot
// disagree.
ClipRepresentation rep(const QString& uti, const QByteArray& data)
{
    const QString mime = PasteboardTypes::mimeType(uti);
    return {mime, uti, data, PasteboardTypes::isPlatformOnly(mime)};
}

// A fresh directory for each call lets a name be used again without a clash.
QUrl fileWith(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(makeTempDir()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort(); // nothing to test without the file
    return QUrl::fromLocalFile(path);
}

// Zero bytes pad the PNG to size; a size below the PNG's own length would cut it short.
QUrl fileOfSize(const QString& name, qint64 size)
{
    QByteArray bytes = pngBytes();
    bytes.resize(size, '\0');
    return fileWith(name, bytes);
}

} // namespace pinora::testing
