/*
 * Turns scroll geometry and the laid-out cells' frames into a remembered position, and that
 * position back into an offset. A scroll coming to rest passes through phaseChanged and
 * ScrollAnchors::make into CardsScrollMemory; a CardsScrollRestoration created later for the same
 * scope takes it as pending, and geometryChanged then answers with corrected offsets. The limit on
 * that time starts in appeared, so the view has to report it.
 */
#include "CardsScrollMemory.h"

#include <algorithm>
#include <cmath>

namespace pinora {

qreal ScrollMetrics::highestOffset() const
{
    // Content shorter than the view would put the end above the start, so the result stops at
    // -insetTop: content 300, container 800 and insets 50 and 20 give -480, raised to -50, and a
    // scroll range of 0.
    return std::max(contentHeight + insetBottom - containerHeight, -insetTop);
}

void CardFrameLedger::setFrame(const QString& cardID, qreal x, qreal y, qreal width, qreal height)
{
    const QUuid id(cardID);
    if (!id.isNull())
        setFrame(id, QRectF(x, y, width, height));
}

void CardFrameLedger::removeFrame(const QString& cardID)
{
    removeFrame(QUuid(cardID));
}

std::optional<QRectF> CardFrameLedger::frame(const QUuid& cardID) const
{
    const auto it = m_frames.constFind(cardID);
    return it == m_frames.constEnd() ? std::nullopt : std::optional<QRectF>(*it);
}

namespace ScrollAnchors {

std::optional<ScrollAnchor> make(const CardScope& scope, const ScrollMetrics& metrics,
                                 const QHash<QUuid, QRectF>& frames)
{
    const qreal top = metrics.visibleTop();
    if (top <= 1)
        return std::nullopt;
    const qreal bottom = metrics.visibleBottom();

    // The top-left card of those whose top edge is visible, else of all partly visible.
    struct Choice {
        QUuid id;
        QRectF frame;
    };
    std::optional<Choice> whole;
    std::optional<Choice> partial;
    const auto better = [](const QRectF& a, const std::optional<Choice>& b) {
        // Equal top edges are settled by the smaller left edge; otherwise the pick within a row
        // would depend on the hash's iteration order.
        return !b || a.top() < b->frame.top() ||
               (a.top() == b->frame.top() && a.left() < b->frame.left());
    };
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
        const QRectF& frame = it.value();
        if (!(frame.top() < bottom && frame.bottom() > top))
            continue;
        if (better(frame, partial))
            partial = Choice{it.key(), frame};
        // Half a point of slack lets a card at 499.7 still count as whole when the visible top is
        // 500.
        if (frame.top() >= top - 0.5 && better(frame, whole))
            whole = Choice{it.key(), frame};
    }
    const std::optional<Choice>& chosen = whole ? whole : partial;
    if (!chosen)
        return std::nullopt;
    const qreal range = metrics.scrollRange();
    // With a visible top of 500, a card at 520 and a range of 1250, the distance is 20 and the
    // fraction 0.4.
    return ScrollAnchor{scope, chosen->id, chosen->frame.top() - top, range > 0 ? top / range : 0};
}

std::optional<qreal> restoringOffset(const ScrollAnchor& anchor, const ScrollMetrics& metrics,
                                     const QHash<QUuid, QRectF>& frames)
{
    if (metrics.containerHeight <= 0)
        return std::nullopt;
    const auto frame = frames.constFind(anchor.cardID);
    if (frame == frames.constEnd())
        return std::nullopt;
    // Inverts make: a card now at 900, with distance 20 and top inset 50, gives 830, which puts
    // the visible top at 880.
    qreal target = frame->top() - anchor.distanceFromTop - metrics.insetTop;
    target = std::max(target, metrics.lowestOffset());
    target = std::min(target, metrics.highestOffset());
    if (std::abs(target - metrics.offset) <= 0.5)
        return std::nullopt;
    return target;
}

qreal openingOffset(const ScrollAnchor& anchor, const ScrollMetrics& metrics)
{
    return metrics.lowestOffset() +
           std::clamp<qreal>(anchor.fraction, 0, 1) * metrics.scrollRange();
}

} // namespace ScrollAnchors

std::optional<ScrollAnchor> CardsScrollMemory::anchor(const CardScope& scope) const
{
    return m_anchor && m_anchor->scope == scope ? m_anchor : std::nullopt;
}

CardsScrollRestoration::CardsScrollRestoration(CardsScrollMemory* memory, CardScope scope,
                                               CardFrameLedger& ledger,
                                               std::unique_ptr<DebounceTimer> timer,
                                               QObject* parent)
    : QObject(parent), m_memory(memory), m_scope(scope), m_ledger(ledger), m_timer(std::move(timer))
{
    // Copied once, so anchors recorded later leave the pending one alone.
    if (m_memory)
        m_pending = m_memory->anchor(m_scope);
    if (m_pending)
        m_initialFraction = m_pending->fraction;
}

void CardsScrollRestoration::appeared()
{
    if (!m_memory || !m_pending)
        return;
    m_timer->start(restoringTime, [this] { m_pending.reset(); });
}

void CardsScrollRestoration::disappeared()
{
    m_timer->stop();
    m_pending.reset();
}

std::optional<qreal> CardsScrollRestoration::geometryChanged(const ScrollMetrics& metrics)
{
    if (!m_memory || !m_pending)
        return std::nullopt;
    return ScrollAnchors::restoringOffset(*m_pending, metrics, frames());
}

void CardsScrollRestoration::phaseChanged(Phase from, Phase to, const ScrollMetrics& metrics)
{
    if (!m_memory)
        return;
    // Decelerating and animating leave the pending anchor in place; only these two phases cancel
    // it.
    if (to == Phase::tracking || to == Phase::interacting) {
        m_timer->stop();
        m_pending.reset();
    }
    // At the top makeAnchor returns nothing, and storing that clears the earlier anchor, so the
    // grid next opens at the top.
    if (to == Phase::idle && from != Phase::idle)
        m_memory->setAnchor(makeAnchor(metrics));
}

QHash<QUuid, QRectF> CardsScrollRestoration::frames() const
{
    if (m_contentOrigin == 0)
        return m_ledger.frames();
    // Shifts a copy and leaves the ledger as it is: with an origin of 40, a cell at 140 counts as
    // 100, in line with the metrics.
    QHash<QUuid, QRectF> shifted = m_ledger.frames();
    for (QRectF& frame : shifted)
        frame.translate(0, -m_contentOrigin);
    return shifted;
}

std::optional<ScrollAnchor> CardsScrollRestoration::makeAnchor(const ScrollMetrics& metrics) const
{
    return ScrollAnchors::make(m_scope, metrics, frames());
}

} // namespace pinora
