#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QPointF>
#include <QQuickItem>
#include <QSGTexture>

namespace pinora {

// A picture an item draws of itself: `origin` is where its top-left pixel sits, in points
// from the item's top-left corner (a shadow reaches past the item).
struct ItemPicture {
    QImage image;
    QPointF origin;
};

// Pictures already drawn, by what they show; the scene graph may ask from its render
// thread. Shared by every item that looks the same, so a grid of cards draws a look once.
template <typename Key>
class PictureCache {
public:
    explicit PictureCache(int capacity) : m_pictures(capacity) {}

    template <typename Render>
    ItemPicture get(const Key& key, Render render)
    {
        QMutexLocker locked(&m_lock);
        if (const ItemPicture* kept = m_pictures.object(key))
            return *kept;
        ItemPicture drawn = render();
        m_pictures.insert(key, new ItemPicture(drawn));
        return drawn;
    }

private:
    QMutex m_lock;
    QCache<Key, ItemPicture> m_pictures;
};

// An item drawn as one picture in place of a tree of shapes: where the scene is painted
// without a GPU a frame then blends one picture instead of many layers. The subclass
// draws (or finds) the picture for a size; a change of look calls `redraw()`.
class PictureItem : public QQuickItem {
    Q_OBJECT

public:
    explicit PictureItem(QQuickItem* parent = nullptr);

protected:
    virtual ItemPicture picture(QSizeF size, qreal ratio) const = 0;
    // Linear for soft pictures (shadows), nearest for crisp ones drawn to the pixel.
    virtual QSGTexture::Filtering filtering() const { return QSGTexture::Linear; }
    void redraw();

    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    bool m_dirty = true;
};

} // namespace pinora
