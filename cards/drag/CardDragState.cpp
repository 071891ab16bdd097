/*
 * Keeps one grid's drag as a started card, a dimmed card and an optional preview order, and turns
 * the preview into a sorted list or a single row move. A process-wide pointer names the state
 * where the latest drag began, and preview() and end() do nothing in any other state. A drag runs
 * from begin() through preview() to end(), with hold() before end() when a drop still has to be
 * stored and reset() to finish it.
 */
#include "CardDragState.h"

#include "CardReorder.h"
#include "UuidText.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace pinora {
namespace {

QPointer<CardDragState>& currentDrag()
{
    // The QPointer becomes null when its state is destroyed, so current() never returns a dangling
    // pointer.
    static QPointer<CardDragState> drag;
    return drag;
}

} // namespace

CardDragState::CardDragState(QObject* parent) : QObject(parent) {}

CardDragState* CardDragState::current()
{
    return currentDrag().data();
}

bool CardDragState::ownsDrag() const
{
    return currentDrag() == this;
}

QString CardDragState::dimmedIDText() const
{
    return m_dimmedID ? uuidText(*m_dimmedID) : QString();
}

void CardDragState::begin(const QUuid& cardID)
{
    // Has to be worked out before the next two lines overwrite what it compares.
    const bool same = ownsDrag() && m_startedID == cardID;
    currentDrag() = this;
    m_startedID = cardID;
    setDimmedID(cardID);
    if (!same)
        setPreviewOrder(std::nullopt);
}

void CardDragState::preview(const QUuid& over, const QList<QUuid>& shown)
{
    // reset() leaves the ownership in place, so the check of m_startedID is what refuses a preview
    // once a drag is over.
    if (!ownsDrag() || !m_startedID)
        return;
    if (auto order = CardReorder::reordered(shown, *m_startedID, over))
        setPreviewOrder(std::move(order));
}

QList<QUuid> CardDragState::arranged(const QList<QUuid>& ids) const
{
    if (!m_previewOrder)
        return ids;
    // Filled from the back because insert replaces: in the order A, B, A the card A ends with
    // place 0, its first.
    QHash<QUuid, qsizetype> places;
    for (qsizetype i = m_previewOrder->size() - 1; i >= 0; --i)
        places.insert(m_previewOrder->at(i), i);
    const auto placeOf = [&](const QUuid& id) {
        return places.value(id, std::numeric_limits<qsizetype>::max());
    };
    QList<QUuid> sorted = ids;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const QUuid& a, const QUuid& b) { return placeOf(a) < placeOf(b); });
    return sorted;
}

std::optional<std::pair<qsizetype, qsizetype>>
CardDragState::previewMove(const QList<QUuid>& ids) const
{
    if (!m_previewOrder || !m_startedID)
        return std::nullopt;
    const qsizetype from = ids.indexOf(*m_startedID);
    const qsizetype placed = m_previewOrder->indexOf(*m_startedID);
    if (from < 0 || placed < 0)
        return std::nullopt;
    // As the drop will store it: right after the nearest shown card before it.
    QList<QUuid> others = ids;
    // Rows are now counted without the dragged card. With ids A B C D and preview B C A D, the
    // others are B C D, C is at 1, and the result is {0, 2}. Preview cards missing from `ids` are
    // skipped; if none is found, the card goes to row 0.
    others.removeAt(from);
    qsizetype to = 0;
    for (qsizetype i = placed - 1; i >= 0; --i) {
        if (const qsizetype at = others.indexOf(m_previewOrder->at(i)); at >= 0) {
            to = at + 1;
            break;
        }
    }
    if (to == from)
        return std::nullopt;
    return std::pair{from, to};
}

void CardDragState::reset()
{
    m_held = false;
    m_startedID.reset();
    setDimmedID(std::nullopt);
    setPreviewOrder(std::nullopt);
}

void CardDragState::hold()
{
    m_held = true;
    setDimmedID(std::nullopt);
}

void CardDragState::end()
{
    if (ownsDrag() && !m_held)
        reset();
}

void CardDragState::setDimmedID(const std::optional<QUuid>& id)
{
    if (m_dimmedID == id)
        return;
    m_dimmedID = id;
    emit dimmedIDChanged();
}

void CardDragState::setPreviewOrder(const std::optional<QList<QUuid>>& order)
{
    if (m_previewOrder == order)
        return;
    m_previewOrder = order;
    emit previewOrderChanged();
}

} // namespace pinora
