#pragma once

#include "PictureItem.h"

#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// A drop shadow behind a rounded shape: outlines of the shape, each larger and fainter,
// since Qt 6.4 offers no blur effect in its standard modules. Put it first among the
// shape's siblings with the same geometry. The layers are drawn once into one picture,
// shared by every shadow of the same size and look, so a grid of cards blends one picture
// a card rather than a dozen large rounded rectangles, which is what a frame costs where
// the scene is painted without a GPU.
class SoftShadow : public PictureItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY blurChanged)
    Q_PROPERTY(qreal offsetX READ offsetX WRITE setOffsetX NOTIFY offsetXChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY offsetYChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SoftShadow(QQuickItem* parent = nullptr);

    qreal radius() const { return m_look.radius; }
    void setRadius(qreal radius);
    qreal blur() const { return m_look.blur; }
    void setBlur(qreal blur);
    qreal offsetX() const { return m_look.offsetX; }
    void setOffsetX(qreal offsetX);
    qreal offsetY() const { return m_look.offsetY; }
    void setOffsetY(qreal offsetY);
    QColor color() const { return m_look.color; }
    void setColor(const QColor& color);

    // What one shadow looks like, for a shape of `size` (points) at `ratio` pixels a point.
    struct Look {
        qreal radius = 0;
        qreal blur = 8;
        qreal offsetX = 0;
        qreal offsetY = 3;
        QColor color = QColor::fromRgbF(0, 0, 0, 0.22f);
        bool operator==(const Look&) const = default;
    };
    // The layers drawn over the area they cover: `origin` is where the picture's top-left
    // pixel sits, in points from the shape's top-left corner.
    using Picture = ItemPicture;
    static Picture render(const Look& look, QSizeF size, qreal ratio);

signals:
    void radiusChanged();
    void blurChanged();
    void offsetXChanged();
    void offsetYChanged();
    void colorChanged();

protected:
    ItemPicture picture(QSizeF size, qreal ratio) const override;

private:
    template <typename T>
    void change(T& field, const T& value, void (SoftShadow::*changed)());

    Look m_look;
};

} // namespace pinora
