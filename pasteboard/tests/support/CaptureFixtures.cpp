#include "support/CaptureFixtures.h"

#include "ClipStore.h"
#include "PasteboardTypes.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdlib>

namespace pinora::testing {

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ClipRepresentation rep(const QString& uti, const QByteArray& data)
{
    const QString mime = PasteboardTypes::mimeType(uti);
    return {mime, uti, data, PasteboardTypes::isPlatformOnly(mime)};
}

QUrl fileWith(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(makeTempDir()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort(); // nothing to test without the file
    return QUrl::fromLocalFile(path);
}

QUrl fileOfSize(const QString& name, qint64 size)
{
    QByteArray bytes = pngBytes();
    bytes.resize(size, '\0');
    return fileWith(name, bytes);
}

std::unique_ptr<ModelContext> memoryContext()
{
    ModelConfiguration configuration;
    configuration.isStoredInMemoryOnly = true;
    auto container = ClipStore::makeContainer(configuration);
    if (!container)
        std::abort(); // an in-memory store that cannot open leaves nothing to test
    return std::make_unique<ModelContext>(*container);
}

} // namespace pinora::testing
