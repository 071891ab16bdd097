/*
 * Serves card pictures to Qt Quick asynchronously: each request becomes a response that is also
 * the runnable a small pool executes, looking in the image store first. When nothing there decodes
 * and a remote is at hand, the worker posts to the GUI thread, where a coroutine fetches the
 * bytes, decodes them on another worker and delivers the image. The response may be destroyed
 * during that fetch, so the two share a Delivery, whose pointer the destructor clears under its
 * lock.
 */
#include "CardThumbnailProvider.h"

#include "CardAssets.h"
#include "CardCellModel.h"
#include "ClipQueries.h"
#include "PictureShape.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QMutex>
#include <QUrlQuery>

#include <QQmlEngine>
#include <QRunnable>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

namespace pinora {
namespace {

QImage decode(const QByteArray& bytes, const QSize& bound)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Expanding keeps the proportions and fills the bound, leaving the overhang for cover() to
    // cut: a 4000x2000 picture for a 200x200 bound is decoded at 400x200. A picture within the
    // bound in both directions is decoded at its own size.
    if (bound.isValid() && size.isValid() &&
        (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// The picture as the cell shows it: covering `bound` with rounded corners when one is given.
QImage fitted(QImage image, const QSize& bound, qreal radius)
{
    if (!image.isNull() && bound.isValid())
        image = CardThumbnailProvider::cover(image, bound, radius);
    return image;
}

class ThumbnailResponse;

// Where a picture fetched on the GUI thread goes: its response, while that still exists.
struct Delivery {
    // Held both while an image is delivered and while the destructor clears the pointer, so a
    // response cannot go away in the middle of deliver().
    QMutex lock;
    ThumbnailResponse* response = nullptr;
};

QCoro::Task<void> fetchRemote(CardThumbnailProvider::RemoteThumbnail remote,
                              std::shared_ptr<Delivery> delivery, QUuid clipID, QSize bound,
                              qreal radius);

class ThumbnailResponse : public QQuickImageResponse, public QRunnable {
public:
    ThumbnailResponse(ImageStore store, QUuid clipID, QSize bound, qreal radius,
                      CardThumbnailProvider::RemoteThumbnail remote, QObject* fetches,
                      std::optional<QPointer<QObject>> engine)
        : m_store(std::move(store)), m_clipID(clipID), m_bound(bound), m_radius(radius),
          m_remote(std::move(remote)), m_fetches(fetches), m_engine(std::move(engine))
    {
        // The pool would otherwise delete the runnable as soon as run() returns, while Qt Quick
        // still needs the response for its texture.
        setAutoDelete(false);
        m_delivery->response = this;
    }
    ~ThumbnailResponse() override
    {
        QMutexLocker locked(&m_delivery->lock);
        m_delivery->response = nullptr;
    }

    void run() override
    {
        m_image =
            fitted(CardThumbnailProvider::load(m_store, m_clipID, m_bound), m_bound, m_radius);
        // Without a remote a missing picture ends here too, as a finished response with a null
        // image.
        if (!m_image.isNull() || !m_remote) {
            emit finished();
            return;
        }
        // The lambda captures copies and the shared delivery, not `this`: the response may be gone
        // by the time the queued call runs.
        QMetaObject::invokeMethod(
            m_fetches,
            [remote = m_remote, delivery = m_delivery, clipID = m_clipID, bound = m_bound,
             radius = m_radius, engine = m_engine] {
                // The image reader can keep the provider past its engine, whose views and the
                // services they fetch through are gone: the picture then stays empty.
                if (engine && !*engine) {
                    QMutexLocker locked(&delivery->lock);
                    if (delivery->response)
                        delivery->response->deliver(QImage());
                    return;
                }
                auto fetching = fetchRemote(remote, delivery, clipID, bound, radius);
                QCoro::connect(std::move(fetching), QCoreApplication::instance(), [] {});
            },
            Qt::QueuedConnection);
    }

    // With the delivery's lock held.
    void deliver(QImage image)
    {
        m_image = std::move(image);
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
    CardThumbnailProvider::RemoteThumbnail m_remote;
    QObject* m_fetches;
    // Unset for a provider that installIn did not make, which skips the engine check; set but null
    // once the engine is destroyed.
    std::optional<QPointer<QObject>> m_engine;
    std::shared_ptr<Delivery> m_delivery = std::make_shared<Delivery>();
    QImage m_image;
};

// Parameters are taken by value because they must live in the coroutine's frame: the lambda that
// starts the fetch returns while it is still waiting.
QCoro::Task<void> fetchRemote(CardThumbnailProvider::RemoteThumbnail remote,
                              std::shared_ptr<Delivery> delivery, QUuid clipID, QSize bound,
                              qreal radius)
{
    auto fetching = remote(clipID);
    const auto bytes = co_await fetching;
    QImage image;
    if (bytes) {
        // Decoding a large picture here would block the GUI thread, on which the coroutine was
        // started.
        auto decoding = QtConcurrent::run([bytes = *bytes, bound, radius] {
            return fitted(decode(bytes, bound), bound, radius);
        });
        image = co_await decoding;
    }
    // A response the engine already let go of has nobody left to show the picture to.
    QMutexLocker locked(&delivery->lock);
    // Delivered even when the image is null, after a fetch without bytes or a failed decode, so
    // that the response still finishes.
    if (delivery->response)
        delivery->response->deliver(std::move(image));
}

} // namespace

CardThumbnailProvider::CardThumbnailProvider(ImageStore store, RemoteThumbnail remote)
    : m_store(std::move(store)), m_remote(std::move(remote))
{
    // At most two cards are read and decoded at once; further requests wait in the pool's queue.
    m_pool.setMaxThreadCount(2);
}

QQuickImageResponse* CardThumbnailProvider::requestImageResponse(const QString& id,
                                                                 const QSize& requestedSize)
{
    // For "<card id>?b1&radius=8" the part before the mark is the card and the rest is parsed as a
    // query, giving a radius of 8. A missing radius reads as 0, and a malformed card id becomes a
    // null id, for which load() returns a null image.
    const QUuid clipID = QUuid::fromString(id.section(QLatin1Char('?'), 0, 0));
    const QUrlQuery query(id.section(QLatin1Char('?'), 1));
    const qreal radius =
        std::clamp(query.queryItemValue(QStringLiteral("radius")).toDouble(), 0.0, 200.0);
    // A bound past any screen is a caller's mistake, not a reason to decode a huge image; a
    // bound of nothing in one direction (an item not laid out yet) is no bound at all.
    const QSize bound =
        !requestedSize.isEmpty() ? requestedSize.boundedTo(QSize(4096, 4096)) : QSize();
    // Without a blob id the card's picture is nowhere else to be had.
    const QString blobID = id.section(QLatin1Char('?'), 1).section(QLatin1Char('&'), 0, 0);
    // A first piece containing "=" is a parameter, not a blob id: "<card id>?radius=8" has none,
    // so the remote is not asked.
    const bool hasBlob = !blobID.isEmpty() && !blobID.contains(QLatin1Char('='));
    auto* response = new ThumbnailResponse(m_store, clipID, bound, radius,
                                           hasBlob ? m_remote : RemoteThumbnail(), &m_fetches,
                                           m_engine);
    m_pool.start(response);
    return response;
}

void CardThumbnailProvider::installIn(QQmlEngine* engine, const ImageStore& store,
                                      RemoteThumbnail remote)
{
    if (!engine || engine->imageProvider(CardCellModel::thumbnailProvider))
        return;
    auto* provider = new CardThumbnailProvider(store, std::move(remote));
    // Set before the engine gets the provider, so that no request can create a response lacking
    // the engine check.
    provider->m_engine = QPointer<QObject>(engine);
    engine->addImageProvider(CardCellModel::thumbnailProvider, provider);
}

// The context and the assets are references, so both must stay alive until the task has ended.
QCoro::Task<std::optional<QByteArray>>
CardThumbnailProvider::fetchRemote(ModelContext& context, CardAssets& assets, QUuid clipID)
{
    auto found = ClipQueries::card(context, clipID);
    if (!found || !*found)
        co_return std::nullopt;
    auto fetching = assets.remoteThumbnail(*found);
    auto bytes = co_await fetching;
    co_return bytes;
}

QImage CardThumbnailProvider::cover(const QImage& image, const QSize& size, qreal radius)
{
    return PictureShape::shaped(image, size, PictureShape::Fit::cover,
                                QRectF(QPointF(0, 0), QSizeF(size)), radius);
}

QImage CardThumbnailProvider::load(const ImageStore& store, const QUuid& clipID, const QSize& bound)
{
    if (clipID.isNull())
        return {};
    // A thumbnail that exists but does not decode falls through to the original, just as a missing
    // one does.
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
