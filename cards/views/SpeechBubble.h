#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace pinora {

// The outline of the hint bubble: a rounded body that starts 9 points in from the left,
// with a small tail on the left near the bottom whose tip points left. Filled in one
// colour, both parts together.
class SpeechBubble : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The tail's height where it joins the body.
    Q_PROPERTY(qreal tailSpan READ tailSpan WRITE setTailSpan NOTIFY shapeChanged)
    // How far above the bottom edge the tail's lower end joins the body.
    Q_PROPERTY(
        qreal tailBottomInset READ tailBottomInset WRITE setTailBottomInset NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
public:
    // Where the body begins, from the left edge.
    static constexpr qreal bodyInset = 9;

    explicit SpeechBubble(QQuickItem* parent = nullptr);

    static QPainterPath path(const QRectF& rect, qreal tailSpan, qreal tailBottomInset,
                             qreal radius);

    qreal tailSpan() const { return m_tailSpan; }
    void setTailSpan(qreal value);
    qreal tailBottomInset() const { return m_tailBottomInset; }
    void setTailBottomInset(qreal value);
    qreal radius() const { return m_radius; }
    void setRadius(qreal value);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void shapeChanged();

private:
    void change(qreal& field, qreal value);

    qreal m_tailSpan = 13;
    qreal m_tailBottomInset = 8;
    qreal m_radius = 15;
    QColor m_color = Qt::white;
};

} // namespace pinora
