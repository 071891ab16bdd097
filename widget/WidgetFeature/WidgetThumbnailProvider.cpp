/*
 * Serves card thumbnails to Qt Quick without blocking the interface. A request is parsed on the
 * calling thread into a clip id, a size bound and an optional shape, then a response object
 * carries these to a small thread pool. There the file is read, checked, decoded and shaped, and
 * the finished signal tells the engine to fetch the texture. Each response holds its own copy of
 * the store, so it does not reach back into the provider.
 */
#include "WidgetThumbnailProvider.h"

#include "LocalFiles.h"
#include "PictureShape.h"
#include "UuidText.h"

#include <QBuffer>
#include <QImageReader>
#include <QRunnable>
#include <QUrlQuery>

#include <algorithm>
#include <optional>

namespace pinora {

namespace {

// How the cell shows the picture: none for the picture as it is.
struct ThumbnailShape {
    PictureShape::Fit fit = PictureShape::Fit::cover;
    QRectF card;
    qreal radius = 0;
};

// An unknown fit, or a card without exactly four numbers, means no shape, and the picture is then
// delivered unshaped. Text that is not a number reads as 0.
std::optional<ThumbnailShape> shapeFrom(const QUrlQuery& query)
{
    const QString fit = query.queryItemValue(QStringLiteral("fit"));
    if (fit != QStringLiteral("cover") && fit != QStringLiteral("leading"))
        return std::nullopt;
    const QStringList card = query.queryItemValue(QStringLiteral("card")).split(QLatin1Char(','));
    if (card.size() != 4)
        return std::nullopt;
    ThumbnailShape shape;
    shape.fit = fit == QStringLiteral("cover") ? PictureShape::Fit::cover : PictureShape::Fit::leading;
    // Beyond any screen is a mistake, not a shape.
    const auto value = [](const QString& text) { return std::clamp(text.toDouble(), -8192.0, 8192.0); };
    shape.card = QRectF(value(card[0]), value(card[1]), value(card[2]), value(card[3]));
    shape.radius = std::clamp(query.queryItemValue(QStringLiteral("radius")).toDouble(), 0.0, 200.0);
    return shape;
}

class ThumbnailResponse : public QQuickImageResponse, public QRunnable {
public:
    ThumbnailResponse(ImageStore store, std::optional<QUuid> clipID, QSize bound,
                      std::optional<ThumbnailShape> shape)
        : m_store(std::move(store)), m_clipID(clipID), m_bound(bound), m_shape(shape)
    {
        // The Qt Quick engine deletes the response once it is done with it. If the pool deleted it
        // after run() as well, it would be freed twice.
        setAutoDelete(false);
    }

    void run() override
    {
        if (m_clipID)
            m_image = WidgetThumbnailProvider::load(m_store, *m_clipID, m_bound);
        if (m_shape)
            m_image = PictureShape::shaped(m_image, m_bound, m_shape->fit, m_shape->card,
                                           m_shape->radius);
        // Emitted even when no picture was found, because the engine waits for it. The image must
        // be complete by now, as textureFactory() reads it without a lock.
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
    std::optional<ThumbnailShape> m_shape;
    QImage m_image;
};

} // namespace

WidgetThumbnailProvider::WidgetThumbnailProvider(ImageStore store) : m_store(std::move(store))
{
    // Keeps a grid full of cards from decoding on more than two threads at once.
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
    // The size comes from the image header, so an oversized picture is refused before memory is
    // spent on its pixels. A format that does not tell its size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    // Scales while decoding and covers the bound: an 800 by 400 picture for a 200 by 200 bound
    // comes out as 400 by 200.
    if (bound.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

QQuickImageResponse* WidgetThumbnailProvider::requestImageResponse(const QString& id,
                                                                   const QSize& requestedSize)
{
    // The first item after "?" only tells versions of the picture apart.
    const QString clipText = id.section(QLatin1Char('?'), 0, 0);
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    // Without a usable requested size the bound is 512 by 512; otherwise each side is capped at
    // 1024, so 2000 by 500 becomes 1024 by 500.
    const QSize bound =
        requestedSize.isEmpty() ? QSize(512, 512) : requestedSize.boundedTo(QSize(1024, 1024));
    // A shape needs the size the cell shows the picture at.
    const std::optional<ThumbnailShape> shape = requestedSize.isEmpty() ? std::nullopt : shapeFrom(query);
    auto* response = new ThumbnailResponse(m_store, parseUuid(clipText), bound, shape);
    m_pool.start(response);
    return response;
}

} // namespace pinora
