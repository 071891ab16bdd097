#pragma once

#include "ImageStore.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QQmlEngine;

namespace pinora {

class CardAssets;
class ModelContext;

// Card pictures for the grid, read and decoded on worker threads so that scrolling never
// waits for the disk: the card's thumbnail file, else its original scaled down while it is
// decoded. Ids are "<card id>?<blob id>", optionally with "&radius=<pixels>"; the blob id
// only makes a new blob a new picture. Given a size, the picture covers exactly that size
// (cut to its middle) with its corners rounded by the radius: Qt Quick 6.4 has no mask to
// round them in the view. A card with a blob id but no file here asks `remote` for its
// thumbnail, so a picture still on the backend shows once it arrives.
class CardThumbnailProvider : public QQuickAsyncImageProvider {
public:
    // Thumbnail bytes of a card whose picture has no file here; run on the GUI thread.
    using RemoteThumbnail = std::function<QCoro::Task<std::optional<QByteArray>>(QUuid clipID)>;

    explicit CardThumbnailProvider(ImageStore store, RemoteThumbnail remote = {});

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

    // Adds a provider over `store` and `remote` to `engine` unless it has one.
    static void installIn(QQmlEngine* engine, const ImageStore& store, RemoteThumbnail remote = {});

    // The thumbnail of the card stored as `clipID` through `assets`, which may bring it from
    // the backend; nothing for a card gone meanwhile.
    static QCoro::Task<std::optional<QByteArray>> fetchRemote(ModelContext& context,
                                                              CardAssets& assets, QUuid clipID);

    // The picture of a card, at most `bound` in each direction when one is given; a null
    // image when there is none or it does not decode.
    static QImage load(const ImageStore& store, const QUuid& clipID, const QSize& bound);
    // `image` covering `size`, cut to its middle, with corners rounded by `radius`.
    static QImage cover(const QImage& image, const QSize& size, qreal radius);

private:
    // On the GUI thread, where a fetch from the backend starts: it goes with this provider,
    // and a fetch still on its way to it then never starts for an engine that is gone. Made
    // before the pool, so that it outlives every worker that may post to it.
    QObject m_fetches;
    // The engine a provider was installed in; fetches start only while it is there.
    std::optional<QPointer<QObject>> m_engine;
    ImageStore m_store;
    RemoteThumbnail m_remote;
    QThreadPool m_pool;
};

} // namespace pinora
