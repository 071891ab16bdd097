/*
 * Shows an image supplied by picture() as a scene graph node. redraw() marks the image stale and
 * asks for a frame; updatePaintNode then fetches it again, and otherwise keeps the node as it is.
 */
#include "PictureItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace pinora {

PictureItem::PictureItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void PictureItem::redraw()
{
    m_dirty = true;
    update();
}

void PictureItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Moving the item keeps its image; only a new size needs another.
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

QSGNode* PictureItem::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(oldNode);
    const QSizeF size(width(), height());
    if (size.isEmpty() || !window()) {
        delete node;
        return nullptr;
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it gets a new one or is itself deleted.
        node->setOwnsTexture(true);
        m_dirty = true;
    }
    if (m_dirty) {
        const ItemPicture drawn = picture(size, ratio);
        if (drawn.image.isNull()) {
            delete node;
            return nullptr;
        }
        node->setTexture(window()->createTextureFromImage(drawn.image));
        // The image is in device pixels: 200 pixels at a ratio of 2 cover 100 units.
        node->setRect(QRectF(drawn.origin, QSizeF(drawn.image.size()) / ratio));
        node->setFiltering(filtering());
        m_dirty = false;
    }
    return node;
}

} // namespace pinora
