#include "CardThumbnailProvider.h"

#include "CardCellModel.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QUrlQuery>

#include <QQmlEngine>
#include <QRunnable>
#include <algorithm>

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
    ThumbnailResponse(ImageStore store, QUuid clipID, QSize bound, qreal radius)
        : m_store(std::move(store)), m_clipID(clipID), m_bound(bound), m_radius(radius)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        m_image = CardThumbnailProvider::load(m_store, m_clipID, m_bound);
        if (!m_image.isNull() && m_bound.isValid())
            m_image = CardThumbnailProvider::cover(m_image, m_bound, m_radius);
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
    qreal m_radius = 0;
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
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    const qreal radius =
        std::clamp(query.queryItemValue(QStringLiteral("radius")).toDouble(), 0.0, 200.0);
    // A bound past any screen is a caller's mistake, not a reason to decode a huge image.
    const QSize bound =
        requestedSize.isValid() ? requestedSize.boundedTo(QSize(4096, 4096)) : QSize();
    auto* response = new ThumbnailResponse(m_store, clipID, bound, radius);
    m_pool.start(response);
    return response;
}

void CardThumbnailProvider::installIn(QQmlEngine* engine, const ImageStore& store)
{
    if (engine && !engine->imageProvider(CardCellModel::thumbnailProvider))
        engine->addImageProvider(CardCellModel::thumbnailProvider,
                                 new CardThumbnailProvider(store));
}

QImage CardThumbnailProvider::cover(const QImage& image, const QSize& size, qreal radius)
{
    const QImage scaled =
        image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(shape);
    painter.drawImage(
        QPointF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0),
        scaled);
    return out;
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
