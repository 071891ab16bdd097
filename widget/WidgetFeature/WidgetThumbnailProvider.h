#pragma once

#include "ImageStore.h"

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QThreadPool>
#include <QUuid>

namespace pinora {

// The thumbnails of the widget's image cards, "image://widgetthumb/<UUID>?<version>",
// read and decoded on a worker thread and scaled to the cell. Only the small thumbnail file
// is read, never the original. A missing, oversized or undecodable file gives no picture,
// and the cell shows its placeholder.
//
// Given a size and "&fit=cover" or "&fit=leading", the picture comes exactly that size,
// covering it or fitted against its leading edge, and cut to the card's rounded shape given
// as "&card=<x>,<y>,<width>,<height>&radius=<pixels>" in the picture's coordinates.
class WidgetThumbnailProvider : public QQuickAsyncImageProvider {
public:
    static inline const QString providerID = QStringLiteral("widgetthumb");
    // A thumbnail file larger than this, or wider or taller than maxSide, is refused.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
    static constexpr int maxSide = 4096;

    explicit WidgetThumbnailProvider(ImageStore store);

    // The decoded thumbnail of `clipID`, scaled to cover `bound` when it is larger; a null
    // image when there is none to show.
    static QImage load(const ImageStore& store, const QUuid& clipID, const QSize& bound);

    QQuickImageResponse* requestImageResponse(const QString& id,
                                              const QSize& requestedSize) override;

private:
    ImageStore m_store;
    QThreadPool m_pool;
};

} // namespace pinora
