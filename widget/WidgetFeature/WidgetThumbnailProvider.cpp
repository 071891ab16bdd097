#include "WidgetThumbnailProvider.h"

#include "LocalFiles.h"
#include "UuidText.h"

#include <QBuffer>
#include <QImageReader>
#include <QRunnable>

namespace pinora {

namespace {

class ThumbnailResponse : public QQuickImageResponse, public QRunnable {
public:
    ThumbnailResponse(ImageStore store, std::optional<QUuid> clipID, QSize bound)
        : m_store(std::move(store)), m_clipID(clipID), m_bound(bound)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        if (m_clipID)
            m_image = WidgetThumbnailProvider::load(m_store, *m_clipID, m_bound);
        emit finished();
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    ImageStore m_store;
    std::optional<QUuid> m_clipID;
    QSize m_bound;
    QImage m_image;
};

} // namespace

WidgetThumbnailProvider::WidgetThumbnailProvider(ImageStore store) : m_store(std::move(store))
{
    m_pool.setMaxThreadCount(2);
}

QImage WidgetThumbnailProvider::load(const ImageStore& store, const QUuid& clipID,
                                     const QSize& bound)
{
    const auto bytes =
        LocalFiles::readWhole(store.path(clipID, BlobKind::thumbnail), maxFileBytes);
    if (!bytes || !*bytes)
        return {};
    QBuffer buffer;
    buffer.setData(**bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    if (bound.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

QQuickImageResponse* WidgetThumbnailProvider::requestImageResponse(const QString& id,
                                                                   const QSize& requestedSize)
{
    // The part after "?" only tells renderings apart.
    const QString clipText = id.section(QLatin1Char('?'), 0, 0);
    const QSize bound =
        requestedSize.isEmpty() ? QSize(512, 512) : requestedSize.boundedTo(QSize(1024, 1024));
    auto* response = new ThumbnailResponse(m_store, parseUuid(clipText), bound);
    m_pool.start(response);
    return response;
}

} // namespace pinora
