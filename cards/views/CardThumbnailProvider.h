#pragma once

#include "ImageStore.h"

#include <QQuickAsyncImageProvider>
#include <QThreadPool>

class QQmlEngine;

namespace pinora {

// Card pictures for the grid, read and decoded on worker threads so that scrolling never
// waits for the disk: the card's thumbnail file, else its original scaled down while it is
// decoded. Ids are "<card id>?<blob id>"; only the card id is read, the rest makes a new
// blob a new picture.
class CardThumbnailProvider : public QQuickAsyncImageProvider {
public:
    explicit CardThumbnailProvider(ImageStore store);

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

    // Adds a provider over `store` to `engine` unless it has one.
    static void installIn(QQmlEngine* engine, const ImageStore& store);

    // The picture of a card, at most `bound` in each direction when one is given; a null
    // image when there is none or it does not decode.
    static QImage load(const ImageStore& store, const QUuid& clipID, const QSize& bound);

private:
    ImageStore m_store;
    QThreadPool m_pool;
};

} // namespace pinora
