#include "CardThumbnailProvider.h"

#include "CardCellModel.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>
#include <QRunnable>

namespace pinora {
namespace {

QImage decode(const QByteArray& bytes, const QSize& bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (bound.isValid() && size.isValid() &&
        (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

class ThumbnailResponse : public QQuickImageResponse, public QRunnable {
public:
    ThumbnailResponse(ImageStore store, QUuid clipID, QSize bound)
        : m_store(std::move(store)), m_clipID(clipID), m_bound(bound)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        m_image = CardThumbnailProvider::load(m_store, m_clipID, m_bound);
        emit finished();
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    ImageStore m_store;
    QUuid m_clipID;
    QSize m_bound;
    QImage m_image;
};

} // namespace

CardThumbnailProvider::CardThumbnailProvider(ImageStore store) : m_store(std::move(store))
{
    m_pool.setMaxThreadCount(2);
}

QQuickImageResponse* CardThumbnailProvider::requestImageResponse(const QString& id,
                                                                 const QSize& requestedSize)
{
    const QUuid clipID = QUuid::fromString(id.section(QLatin1Char('?'), 0, 0));
    auto* response = new ThumbnailResponse(m_store, clipID, requestedSize);
    m_pool.start(response);
    return response;
}

void CardThumbnailProvider::installIn(QQmlEngine* engine, const ImageStore& store)
{
    if (engine && !engine->imageProvider(CardCellModel::thumbnailProvider))
        engine->addImageProvider(CardCellModel::thumbnailProvider,
                                 new CardThumbnailProvider(store));
}

QImage CardThumbnailProvider::load(const ImageStore& store, const QUuid& clipID, const QSize& bound)
{
    if (clipID.isNull())
        return {};
    for (BlobKind kind : {BlobKind::thumbnail, BlobKind::original}) {
        if (const auto bytes = store.data(clipID, kind)) {
            QImage image = decode(*bytes, bound);
            if (!image.isNull())
                return image;
        }
    }
    return {};
}

} // namespace pinora
