/*
 * Sorts the drags over an item into two kinds by their mime data: one with a card reference is
 * answered as a move through the subclass's hooks, anything else is offered as a copy to the
 * content drop target around the item. Enter decides and marks that target, move only repeats the
 * answer, and leave or drop ends the hover. The marked target is kept between events so that leave
 * unmarks the one that enter marked.
 */
#include "ReorderDropItem.h"

#include "CardDragMimeData.h"
#include "ContentDropTarget.h"

namespace pinora {

ReorderDropItem::ReorderDropItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemAcceptsDrops, true);
}

void ReorderDropItem::setController(CardReorderController* controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
}

ContentDropTarget* ReorderDropItem::outsideTarget(const QDropEvent* event) const
{
    ContentDropTarget* target = ContentDropTarget::enclosing(this);
    return target && target->mayTake(event->mimeData()) ? target : nullptr;
}

void ReorderDropItem::acceptAsMove(QDropEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void ReorderDropItem::dragEnterEvent(QDragEnterEvent* event)
{
    if (CardDragMimeData::cardReference(event->mimeData())) {
        // A card drag never falls through to the outside target. The controller is tested first
        // because a subclass may use it unchecked in takesCardDrags, as ReorderDragArea does.
        if (!m_controller || !takesCardDrags()) {
            event->ignore();
            return;
        }
        acceptAsMove(event);
        cardDragEntered();
        return;
    }
    m_hoveredTarget = outsideTarget(event);
    if (!m_hoveredTarget) {
        event->ignore();
        return;
    }
    ContentDropTarget::acceptAsCopy(event);
    m_hoveredTarget->setTargeted(true);
}

void ReorderDropItem::dragMoveEvent(QDragMoveEvent* event)
{
    if (CardDragMimeData::cardReference(event->mimeData()))
        acceptAsMove(event);
    else if (outsideTarget(event))
        ContentDropTarget::acceptAsCopy(event);
    else
        event->ignore();
}

void ReorderDropItem::dragLeaveEvent(QDragLeaveEvent*)
{
    // The target may have been destroyed during the hover, which leaves the guarded pointer null.
    if (m_hoveredTarget)
        m_hoveredTarget->setTargeted(false);
    m_hoveredTarget.clear();
}

void ReorderDropItem::dropEvent(QDropEvent* event)
{
    m_hoveredTarget.clear();
    if (CardDragMimeData::cardReference(event->mimeData())) {
        if (m_controller && takesCardDrags() && cardDragDropped())
            acceptAsMove(event);
        else
            event->ignore();
        return;
    }
    ContentDropTarget* target = ContentDropTarget::enclosing(this);
    // The hand-over does not ask the target's enablement again: the drag was let in.
    if (target && target->take(event->mimeData()))
        ContentDropTarget::acceptAsCopy(event);
    else
        event->ignore();
}

} // namespace pinora
