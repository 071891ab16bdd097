/*
 * Compares the single picture made by SoftShadow::render with a slow reference that blends the
 * shadow outline by outline. For each look and size the test first checks that the picture covers
 * the widest outline, then has layeredReference draw at that picture's own origin and pixel size,
 * and last takes the largest channel difference between the two. Sharing origin and size is what
 * makes a comparison pixel by pixel meaningful.
 */
#include "SoftShadow.h"

#include <QGuiApplication>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace pinora {
namespace {

// The shadow as the scene drew it before it was one picture: each outline a rounded
// rectangle of its own, blended over the ones before it.
QImage layeredReference(const SoftShadow::Look& look, QSizeF size, QPointF origin, QSize pixels)
{
    QImage canvas(pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // One layer per unit of blur, kept within 1 to 12, so a blur of 0 still draws one outline and
    // the divisions by layers below hold.
    const int layers = std::max(1, std::min(12, int(std::lround(look.blur))));
    QColor color = look.color;
    // The strength is split over the layers. With alpha 0.18 and 9 layers each gets 0.032, and
    // where all nine overlap they build up to about 0.25.
    color.setAlphaF(float(look.color.alphaF() * 1.6 / layers));
    for (int i = 0; i < layers; ++i) {
        // Runs from inside the item's edge to blur / 2 outside it: a blur of 9 gives -3.5, -2.5
        // and so on up to 4.5.
        const qreal spread = look.blur * (i + 1) / layers - look.blur / 2;
        QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pixel (0, 0) stands for origin in the item's coordinates, so the rectangle below can be
        // given in those coordinates.
        painter.translate(-origin);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Corners widen only with outlines that grow past the item; the inner ones keep the plain
        // radius.
        const qreal radius = look.radius + std::max<qreal>(0, spread);
        painter.drawRoundedRect(QRectF(look.offsetX - spread, look.offsetY - spread,
                                       size.width() + 2 * spread, size.height() + 2 * spread),
                                radius, radius);
        painter.end();
        QPainter(&canvas).drawImage(0, 0, layer);
    }
    return canvas;
}

// Walks the pixels of a, so b must be at least as large.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// A card's resting and highlighted shadows, a badge's tinted one, a round one.
TEST(SoftShadow, OnePictureLooksLikeTheLayeredOutlines)
{
    struct Case {
        SoftShadow::Look look;
        QSizeF size;
    };
    const Case cases[] = {
        {{20, 9, 0, 4, QColor::fromRgbF(0, 0, 0, 0.18f)}, {256, 158}},
        {{20, 14, 0, 7, QColor::fromRgbF(0, 0, 0, 0.28f)}, {256, 158}},
        {{8, 3, 0, 2, QColor::fromRgbF(0.2f, 0.4f, 1, 0.35f)}, {24, 24}},
        {{13, 3, 1.5, 1, QColor::fromRgbF(0, 0, 0, 0.2f)}, {26, 26}},
    };
    for (const Case& c : cases) {
        const SoftShadow::Picture picture = SoftShadow::render(c.look, c.size, 1.0);
        // The picture reaches past the largest outline on every side.
        const QRectF covered(picture.origin, QSizeF(picture.image.size()));
        // The last layer's spread is exactly blur / 2, which makes this the widest outline the
        // reference draws.
        const qreal outer = c.look.blur / 2;
        EXPECT_TRUE(covered.contains(QRectF(c.look.offsetX - outer, c.look.offsetY - outer,
                                            c.size.width() + 2 * outer,
                                            c.size.height() + 2 * outer)))
            << c.size.width() << " blur " << c.look.blur;
        const QImage reference =
            layeredReference(c.look, c.size, picture.origin, picture.image.size());
        // Two steps of 255 are allowed per channel, since every blend in the reference rounds to 8
        // bits.
        EXPECT_LE(largestDifference(picture.image, reference), 2)
            << c.size.width() << " blur " << c.look.blur;
    }
}

} // namespace
} // namespace pinora
