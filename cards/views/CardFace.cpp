/*
 * Paints the still parts of a card into one image and keeps it in a cache shared by the faces of
 * the process. A setter goes through change(), which stores the value, emits lookChanged() and
 * asks for a redraw. picture() then forms a key from the look, the size and the pixel ratio, and
 * hands the cache render() as the way to make a missing image. render() depends on its arguments
 * alone and paints from back to front, in points measured from the card's top-left corner, so the
 * order of its steps decides what covers what.
 */
#include "CardFace.h"

#include "SoftShadow.h"
#include "SymbolIcon.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pinora {
namespace {

// Holds what render() reads. A new input to the drawing has to become part of Look or of this key,
// or the cache would return a picture made for another value.
struct Key {
    CardFace::Look look;
    QSizeF size;
    qreal ratio;
    bool operator==(const Key&) const = default;
};

// Lists the look's fields by hand, while operator== compares them by default. A field left out
// here would only make more keys collide, not mix up two looks.
size_t qHash(const Key& key, size_t seed = 0)
{
    const CardFace::Look& look = key.look;
    return qHashMulti(seed, look.tint.rgba64(), look.highlighted, look.symbol, look.showsOptions,
                      look.optionsTint.rgba64(), look.paper.rgba64(), look.ink.rgba64(), look.optionsColor.rgba64(),
                      key.size.width(), key.size.height(), key.ratio);
}

// A grid shows a handful of looks (a tint per type, highlighted or not, options or the
// pick badge) at one size.
PictureCache<Key>& cache()
{
    static PictureCache<Key> faces(64);
    return faces;
}

QColor withAlpha(QColor color, qreal alpha)
{
    // Replaces the colour's alpha instead of scaling it: a tint already at 0.5 comes out at 0.2
    // for 0.2, not at 0.1.
    color.setAlphaF(float(alpha));
    return color;
}

void roundedRect(QPainter& painter, const QRectF& rect, qreal radius)
{
    // Limits the radius to half the shorter side: a 30 by 10 rectangle asked for 20 gets 5.
    const qreal clamped = std::min({radius, rect.width() / 2, rect.height() / 2});
    painter.drawRoundedRect(rect, clamped, clamped);
}

void drawShadow(QPainter& painter, const SoftShadow::Look& look, const QRectF& shape, qreal ratio)
{
    const SoftShadow::Picture shadow = SoftShadow::render(look, shape.size(), ratio);
    painter.drawImage(QRectF(shape.topLeft() + shadow.origin, QSizeF(shadow.image.size()) / ratio),
                      shadow.image);
}

void drawSymbol(QPainter& painter, const QString& name, const QRectF& place, const QColor& color,
                qreal ratio)
{
    // Whole pixels, rounded up: 14 points at a ratio of 1.25 are 17.5, so 18 pixels, drawn 14.4
    // points wide. One image pixel then covers one device pixel and the symbol is not resampled.
    const QSize pixels(int(std::ceil(place.width() * ratio)), int(std::ceil(place.height() * ratio)));
    const QImage symbol = SymbolIcon::picture(name, pixels, color);
    if (!symbol.isNull())
        painter.drawImage(QRectF(place.topLeft(), QSizeF(pixels) / ratio), symbol);
}

} // namespace

CardFace::CardFace(QQuickItem* parent) : PictureItem(parent) {}

template <typename T>
void CardFace::change(T& field, const T& value)
{
    // An equal value ends here, so a binding that yields the same result costs neither a signal
    // nor a redraw.
    if (field == value)
        return;
    field = value;
    emit lookChanged();
    redraw();
}

void CardFace::setTint(const QColor& tint) { change(m_look.tint, tint); }
void CardFace::setHighlighted(bool highlighted) { change(m_look.highlighted, highlighted); }
void CardFace::setSymbol(const QString& symbol) { change(m_look.symbol, symbol); }
void CardFace::setShowsOptions(bool shows) { change(m_look.showsOptions, shows); }
void CardFace::setOptionsTint(const QColor& tint) { change(m_look.optionsTint, tint); }
void CardFace::setPaper(const QColor& paper) { change(m_look.paper, paper); }
void CardFace::setInk(const QColor& ink) { change(m_look.ink, ink); }
void CardFace::setOptionsColor(const QColor& color) { change(m_look.optionsColor, color); }

CardFace::Picture CardFace::render(const Look& look, QSizeF size, qreal ratio)
{
    const QRectF card(QPointF(0, 0), size);
    const bool highlighted = look.highlighted;
    // The sticker's shadow deepens when the card is highlighted.
    SoftShadow::Look shadow;
    shadow.radius = cornerRadius;
    shadow.blur = highlighted ? 14 : 9;
    shadow.offsetY = highlighted ? 7 : 4;
    shadow.color = QColor::fromRgbF(0, 0, 0, highlighted ? 0.28f : 0.18f);
    // The picture must hold both the card and its shifted shadow. Highlighted, the reach is 7 and
    // the offset 7, so it extends 7 points left and right, 0 above and 14 below: a 160 by 120 card
    // at ratio 2 takes 348 by 268 pixels.
    const qreal reach = shadow.blur / 2;
    const QRectF covered = card.united(card.adjusted(-reach, -reach + shadow.offsetY, reach,
                                                     reach + shadow.offsetY));
    const QPointF origin(std::floor(covered.left()), std::floor(covered.top()));
    const QSize pixels(int(std::ceil((covered.right() - origin.x()) * ratio)),
                       int(std::ceil((covered.bottom() - origin.y()) * ratio)));
    Picture picture{QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                    origin};
    // A new QImage holds undefined pixels, so it is cleared before the early return for an empty
    // size as well as before painting.
    picture.image.fill(Qt::transparent);
    if (size.isEmpty())
        return picture;

    QPainter painter(&picture.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    // Follows the scaling, so the shift is in points: with an origin of (-7, 0) at ratio 2 the
    // card's corner lands on pixel (14, 0).
    painter.translate(-origin);
    drawShadow(painter, shadow, card, ratio);

    painter.setPen(Qt::NoPen);
    painter.setBrush(look.paper);
    roundedRect(painter, card, cornerRadius);

    // The band keeps the paper's rounded top corners: a rounded rectangle taller than the
    // band, cut off at the band's height, fading from the tint at 20 % to nothing.
    {
        painter.save();
        painter.setClipRect(QRectF(0, 0, size.width(), std::min(bandHeight, size.height())));
        const QRectF band(0, 0, size.width(), bandHeight + cornerRadius);
        QLinearGradient fade(band.topLeft(), band.bottomLeft());
        fade.setColorAt(0, withAlpha(look.tint, 0.2));
        // The gradient spans the taller rectangle, 76 points, so the tint has to reach zero at 56
        // / 76, about 0.74, to end at the band's lower edge.
        fade.setColorAt(bandHeight / band.height(), withAlpha(look.tint, 0));
        painter.setBrush(fade);
        roundedRect(painter, band, cornerRadius);
        // Lifts the clip, which would otherwise cut the outline off below the band.
        painter.restore();
    }

    // The type badge: the tint's symbol in white on a rounded square of the tint.
    const QRectF badge = badgeRect();
    SoftShadow::Look badgeShadow;
    badgeShadow.radius = 8;
    badgeShadow.blur = 3;
    badgeShadow.offsetY = 2;
    badgeShadow.color = withAlpha(look.tint, 0.35);
    drawShadow(painter, badgeShadow, badge, ratio);
    QLinearGradient square(badge.topLeft(), badge.bottomLeft());
    square.setColorAt(0, look.tint.lighter(115));
    square.setColorAt(1, look.tint);
    painter.setBrush(square);
    roundedRect(painter, badge, 8);
    drawSymbol(painter, look.symbol, QRectF(badge.topLeft() + QPointF(5, 5), QSizeF(14, 14)),
               Qt::white, ratio);

    if (look.showsOptions) {
        const QRectF options = optionsRect(size.width());
        if (look.optionsTint.alpha() > 0) {
            painter.setBrush(look.optionsTint);
            roundedRect(painter, options, 6);
        }
        drawSymbol(painter, QStringLiteral("ellipsis"),
                   QRectF(options.topLeft() + QPointF(6, 3), QSizeF(18, 18)), look.optionsColor,
                   ratio);
    }

    // The outline, inside the card's edge: the accent ink, 2 points, when highlighted;
    // else the tint at 30 %, 1 point.
    const qreal line = highlighted ? 2 : 1;
    // Without this the outline would be filled with the last brush and cover the card.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(highlighted ? look.ink : withAlpha(look.tint, 0.3), line));
    // A pen is centred on its path, so the path moves in by half the line: for 2 points it is
    // inset by 1 with a radius of 19, and the stroke's outer edge meets the card's.
    roundedRect(painter, card.adjusted(line / 2, line / 2, -line / 2, -line / 2),
                cornerRadius - line / 2);
    return picture;
}

ItemPicture CardFace::picture(QSizeF size, qreal ratio) const
{
    const Key key{m_look, size, ratio};
    return cache().get(key, [&] { return render(key.look, key.size, key.ratio); });
}

} // namespace pinora
