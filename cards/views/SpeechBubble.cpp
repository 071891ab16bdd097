/*
 * Paints a bubble in one colour from an outline that the static path() builds, so the shape can be
 * had without an item. A setter that really changes its value emits shapeChanged, and the
 * constructor ties that signal to update(), which schedules the next paint().
 */
#include "SpeechBubble.h"

#include <QPainter>

namespace pinora {

SpeechBubble::SpeechBubble(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &SpeechBubble::shapeChanged, this, [this] { update(); });
}

QPainterPath SpeechBubble::path(const QRectF& rect, qreal tailSpan, qreal tailBottomInset,
                                qreal radius)
{
    const QRectF body(rect.left() + bodyInset, rect.top(), rect.width() - bodyInset, rect.height());
    QPainterPath outline;
    // Tail and body overlap by 2 points; under the default odd-even rule that overlap would stay
    // unpainted.
    outline.setFillRule(Qt::WindingFill);
    outline.addRoundedRect(body, radius, radius);

    const qreal bottom = rect.bottom() - tailBottomInset;
    const qreal top = bottom - tailSpan;
    QPainterPath tail;
    // The tip lies 3 points below the lower join. With height 100 and the defaults, the joins are
    // at y 92 and 79 and the tip at 95.
    tail.moveTo(rect.left(), bottom + 3);
    tail.lineTo(body.left() + 2, top);
    tail.lineTo(body.left() + 2, bottom);
    tail.closeSubpath();
    outline.addPath(tail);
    return outline;
}

void SpeechBubble::setTailSpan(qreal value)
{
    change(m_tailSpan, value);
}

void SpeechBubble::setTailBottomInset(qreal value)
{
    change(m_tailBottomInset, value);
}

void SpeechBubble::setRadius(qreal value)
{
    change(m_radius, value);
}

void SpeechBubble::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit shapeChanged();
}

void SpeechBubble::change(qreal& field, qreal value)
{
    if (qFuzzyCompare(field, value))
        return;
    field = value;
    emit shapeChanged();
}

void SpeechBubble::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawPath(
        path(QRectF(0, 0, width(), height()), m_tailSpan, m_tailBottomInset, m_radius));
}

} // namespace pinora
