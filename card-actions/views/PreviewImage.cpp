/*
 * Fits an image twice. fitImplicitSize() turns the item's width and the maximum height into an
 * implicit height for the layout, and paint() then fits the image again into the size the item
 * really got. The setters ignore unchanged values and otherwise refresh the implicit height, the
 * drawing or both.
 */
#include "PreviewImage.h"

#include <QPainter>
#include <QPainterPath>

namespace pinora {

PreviewImage::PreviewImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, &PreviewImage::fitImplicitSize);
}

void PreviewImage::setImage(const QImage& image)
{
    if (m_image == image)
        return;
    m_image = image;
    fitImplicitSize();
    emit imageChanged();
    update();
}

void PreviewImage::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void PreviewImage::setMaximumHeight(qreal height)
{
    if (qFuzzyCompare(m_maximumHeight, height))
        return;
    m_maximumHeight = height;
    fitImplicitSize();
    emit imageChanged();
}

void PreviewImage::fitImplicitSize()
{
    // Before layout gives a width there is nothing to fit into, so the item asks for no height.
    if (m_image.isNull() || width() <= 0) {
        setImplicitHeight(0);
        return;
    }
    // With width 400 and maximum height 220, a 1200x600 image gives 400x200, so height 200; a
    // 1200x1200 one is held to 220x220. Small images are scaled up the same way.
    const QSizeF fitted =
        QSizeF(m_image.size()).scaled(QSizeF(width(), m_maximumHeight), Qt::KeepAspectRatio);
    setImplicitHeight(fitted.height());
    update();
}

void PreviewImage::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QSizeF fitted = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                        fitted);
    QPainterPath clip;
    clip.addRoundedRect(target, m_cornerRadius, m_cornerRadius);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(target, m_image);
}

} // namespace pinora
