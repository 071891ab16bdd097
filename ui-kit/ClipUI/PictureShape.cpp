/*
 * Scales a picture to an area and paints it through a rounded clip onto a transparent image of
 * that area's size.
 */
#include "PictureShape.h"

#include <QPainter>
#include <QPainterPath>

namespace pinora::PictureShape {

QImage shaped(const QImage& image, const QSize& size, Fit fit, const QRectF& card, qreal radius)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QImage scaled = image.scaled(
        size, fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
        Qt::SmoothTransformation);
    // For a 200x100 picture in a 100x100 area, cover keeps 200x100 and starts at x = -50; leading
    // shrinks it to 100x50 and starts at y = 25.
    const QPointF at = fit == Fit::cover
        ? QPointF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0)
        : QPointF(0, (size.height() - scaled.height()) / 2.0);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter.setClipPath(shape);
    painter.drawImage(at, scaled);
    return out;
}

} // namespace pinora::PictureShape
