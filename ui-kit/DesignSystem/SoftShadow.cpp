/*
 * Draws a drop shadow as a stack of faint rounded rectangles and keeps the result in a
 * process-wide cache. A setter goes through `change`, which marks the item for redrawing;
 * `picture` then looks up the look, size and pixel ratio, and calls `render` only when no such
 * picture is kept. `render` depends on its arguments alone, which is what lets items share its
 * pictures.
 */
#include "SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pinora {
namespace {

struct Key {
    SoftShadow::Look look;
    QSizeF size;
    qreal ratio;
    bool operator==(const Key&) const = default;
};

// A field added to `Look` joins the comparison by itself but not this hash; keys differing only
// there would collide, though still be told apart.
size_t qHash(const Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.look.radius, key.look.blur, key.look.offsetX, key.look.offsetY,
                      key.look.color.rgba64(), key.size.width(), key.size.height(), key.ratio);
}

// A grid has a handful of looks (card, badge per tint, highlighted card) at one size.
PictureCache<Key>& cache()
{
    // Each picture is inserted at the default cost of 1, so 256 counts pictures, whatever their
    // size in bytes.
    static PictureCache<Key> pictures(256);
    return pictures;
}

} // namespace

SoftShadow::SoftShadow(QQuickItem* parent) : PictureItem(parent) {}

template <typename T>
void SoftShadow::change(T& field, const T& value, void (SoftShadow::*changed)())
{
    if (field == value)
        return;
    // Stored before the signal, so that handlers read the new value.
    field = value;
    emit(this->*changed)();
    redraw();
}

void SoftShadow::setRadius(qreal radius) { change(m_look.radius, radius, &SoftShadow::radiusChanged); }
void SoftShadow::setBlur(qreal blur) { change(m_look.blur, blur, &SoftShadow::blurChanged); }
void SoftShadow::setOffsetX(qreal offsetX)
{
    change(m_look.offsetX, offsetX, &SoftShadow::offsetXChanged);
}
void SoftShadow::setOffsetY(qreal offsetY)
{
    change(m_look.offsetY, offsetY, &SoftShadow::offsetYChanged);
}
void SoftShadow::setColor(const QColor& color) { change(m_look.color, color, &SoftShadow::colorChanged); }

SoftShadow::Picture SoftShadow::render(const Look& look, QSizeF size, qreal ratio)
{
    // One layer per point of blur, from 1 to 12: blur 8 gives 8 layers, blur 0 a single one.
    const int layers = std::max(1, std::min(12, int(std::lround(look.blur))));
    // Every layer shares the centre; the last one is the largest and covers the others.
    const qreal outer = look.blur / 2;
    const QRectF area(look.offsetX - outer, look.offsetY - outer, size.width() + 2 * outer,
                      size.height() + 2 * outer);
    // Rounded down to whole points so nothing is cut off at the left or top. With blur 8, offsets
    // 0 and 3 and a 100 by 60 shape, the origin is (-4, -1) and the picture 108 by 68 pixels at
    // ratio 1.
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    const QSize pixels(int(std::ceil((area.right() - origin.x()) * ratio)),
                       int(std::ceil((area.bottom() - origin.y()) * ratio)));
    Picture picture{QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                    origin};
    picture.image.fill(Qt::transparent);
    if (size.isEmpty() || look.color.alpha() == 0)
        return picture;
    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    painter.translate(-origin);
    painter.setPen(Qt::NoPen);
    QColor layerColor = look.color;
    // Overlapping layers add up towards the centre, so each gets a share: alpha 0.22 over 8 layers
    // is 0.22 * 1.6 / 8 = 0.044.
    layerColor.setAlphaF(float(look.color.alphaF() * 1.6 / layers));
    painter.setBrush(layerColor);
    for (int i = 0; i < layers; ++i) {
        // Runs from just inside the shape to half the blur outside it: for blur 8, from -3 to 4.
        const qreal spread = look.blur * (i + 1) / layers - look.blur / 2;
        const QRectF layer(look.offsetX - spread, look.offsetY - spread,
                           size.width() + 2 * spread, size.height() + 2 * spread);
        // A negative spread can use up a small shape: 4 points wide at spread -3 leaves -2.
        if (layer.isEmpty())
            continue;
        const qreal radius =
            std::min({look.radius + std::max<qreal>(0, spread), layer.width() / 2, layer.height() / 2});
        painter.drawRoundedRect(layer, radius, radius);
    }
    return picture;
}

ItemPicture SoftShadow::picture(QSizeF size, qreal ratio) const
{
    if (m_look.color.alpha() == 0)
        return {};
    const Key key{m_look, size, ratio};
    // The drawing runs while the cache holds its lock, so `render` must never ask this cache for a
    // picture.
    return cache().get(key, [&] { return render(key.look, key.size, key.ratio); });
}

} // namespace pinora
