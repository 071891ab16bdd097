#pragma once

#include "CardScope.h"
#include "SearchDebounce.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QUuid>

#include <memory>
#include <optional>

namespace pinora {

// The five numbers of a scroll view's geometry that finding and restoring a position use.
// `offset` is −insetTop while the top of the content is at the top of the view.
struct ScrollMetrics {
    qreal offset = 0;
    qreal contentHeight = 0;
    qreal containerHeight = 0;
    qreal insetTop = 0;
    qreal insetBottom = 0;

    qreal visibleTop() const { return offset + insetTop; }
    qreal visibleBottom() const { return offset + containerHeight - insetBottom; }
    qreal lowestOffset() const { return -insetTop; }
    qreal highestOffset() const;
    // Never negative.
    qreal scrollRange() const { return highestOffset() + insetTop; }

    friend bool operator==(const ScrollMetrics&, const ScrollMetrics&) = default;
};

// Where a card grid was left: the first visible card, how far its top edge lay below the
// visible top (negative above it), and the fraction of the scroll range scrolled.
struct ScrollAnchor {
    CardScope scope;
    QUuid cardID;
    qreal distanceFromTop = 0;
    qreal fraction = 0;

    friend bool operator==(const ScrollAnchor&, const ScrollAnchor&) = default;
};

// The frames of the card cells laid out now, in the grid content's coordinates, by card.
// Cells add theirs when laid out and remove it when the lazy grid discards them.
class CardFrameLedger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE void setFrame(const QString& cardID, qreal x, qreal y, qreal width, qreal height);
    Q_INVOKABLE void removeFrame(const QString& cardID);
    void setFrame(const QUuid& cardID, const QRectF& frame) { m_frames.insert(cardID, frame); }
    void removeFrame(const QUuid& cardID) { m_frames.remove(cardID); }
    std::optional<QRectF> frame(const QUuid& cardID) const;
    const QHash<QUuid, QRectF>& frames() const { return m_frames; }

private:
    QHash<QUuid, QRectF> m_frames;
};

namespace ScrollAnchors {

// The anchor for a grid at rest: the top-left card whose top edge is visible, else the
// top-left of the partly visible ones. None at (or within a point of) the top, and none
// when no laid-out card is visible.
std::optional<ScrollAnchor> make(const CardScope& scope, const ScrollMetrics& metrics,
                                 const QHash<QUuid, QRectF>& frames);

// The offset that puts the anchor card back `distanceFromTop` below the visible top,
// kept within the scroll range; none when the view has no size yet, the card is not laid
// out, or the view is already there (within half a point).
std::optional<qreal> restoringOffset(const ScrollAnchor& anchor, const ScrollMetrics& metrics,
                                     const QHash<QUuid, QRectF>& frames);

// Where a view opening at the anchor's fraction of its range starts.
qreal openingOffset(const ScrollAnchor& anchor, const ScrollMetrics& metrics);

} // namespace ScrollAnchors

// The main window's memory of where its card grid was left: one anchor, that of the last
// grid whose scroll came to rest. It redraws nothing when it changes.
class CardsScrollMemory : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<ScrollAnchor> anchor() const { return m_anchor; }
    void setAnchor(const std::optional<ScrollAnchor>& anchor) { m_anchor = anchor; }
    // The anchor when it was recorded for `scope`.
    std::optional<ScrollAnchor> anchor(const CardScope& scope) const;
    // Called whenever another folder or smart folder is selected.
    Q_INVOKABLE void forget() { m_anchor.reset(); }
    Q_INVOKABLE void reset() { forget(); }

private:
    std::optional<ScrollAnchor> m_anchor;
};

// How one grid's scroll view records and restores its position. On coming on screen it
// takes the remembered anchor of its scope as pending: the view opens at the anchor's
// fraction, and for one second every change of the geometry puts the anchor card back
// where it was (the lazy grid keeps changing its height while cells are built), until the
// user scrolls or the view goes away. A scroll that comes to rest records a new anchor.
class CardsScrollRestoration : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, tracking, interacting, decelerating, animating };

    static constexpr std::chrono::milliseconds restoringTime{1000};

    // Without a memory nothing is recorded nor restored. Neither is owned; both must
    // outlive the restoration.
    CardsScrollRestoration(
        CardsScrollMemory* memory, CardScope scope, CardFrameLedger& ledger,
        std::unique_ptr<DebounceTimer> timer = std::make_unique<MonotonicDebounceTimer>(),
        QObject* parent = nullptr);

    std::optional<ScrollAnchor> pending() const { return m_pending; }
    // The fraction of its range the view opens at; none opens at the top.
    std::optional<qreal> initialFraction() const { return m_initialFraction; }

    // The view came on screen / went away.
    void appeared();
    void disappeared();
    // The geometry changed: the offset to scroll to (without animation), if any.
    std::optional<qreal> geometryChanged(const ScrollMetrics& metrics);
    void phaseChanged(Phase from, Phase to, const ScrollMetrics& metrics);

    // Recorded anchors use this; the pending anchor is the one taken on creation.
    void setScope(const CardScope& scope) { m_scope = scope; }
    // Where the content begins in the cells' coordinates, when not at 0 (a list view with
    // a header above its first cell): the geometry given here counts from that point.
    void setContentOrigin(qreal origin) { m_contentOrigin = origin; }
    std::optional<ScrollAnchor> makeAnchor(const ScrollMetrics& metrics) const;

private:
    CardsScrollMemory* m_memory;
    CardScope m_scope;
    CardFrameLedger& m_ledger;
    std::unique_ptr<DebounceTimer> m_timer;
    std::optional<ScrollAnchor> m_pending;
    std::optional<qreal> m_initialFraction;
    qreal m_contentOrigin = 0;

    QHash<QUuid, QRectF> frames() const;
};

} // namespace pinora
