#include "ReorderDragArea.h"

#include "CardDragMimeData.h"
#include "UuidText.h"

#include <QDrag>
#include <QGuiApplication>
#include <QQuickItemGrabResult>
#include <QPointer>
#include <QQuickWindow>

namespace pinora {
namespace {

// The width of the picture that follows the pointer, at most.
constexpr qreal dragPictureWidth = 280;

// Whether an open popup of the item's window lies over `scenePoint`: the window's overlay
// holds the popups that are open and the shade a modal one spreads over the whole window.
// An item inside a popup is left alone.
bool popupOver(const QQuickItem* item, QPointF scenePoint)
{
    const QQuickWindow* window = item->window();
    if (!window)
        return false;
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay") || !layer->isVisible())
            continue;
        if (layer->isAncestorOf(item))
            return false;
        for (QQuickItem* popup : layer->childItems()) {
            if (popup->isVisible() && popup->contains(popup->mapFromScene(scenePoint)))
                return true;
        }
    }
    return false;
}

} // namespace

ReorderDragArea::ReorderDragArea(QQuickItem* parent) : ReorderDropItem(parent)
{
    connect(this, &ReorderDropItem::controllerChanged, this, &ReorderDragArea::followController);
}

ReorderDragArea::~ReorderDragArea()
{
    holdScrolling(false);
}

void ReorderDragArea::holdScrolling(bool held)
{
    if (!held) {
        if (m_heldView)
            m_heldView->setProperty("interactive", true);
        m_heldView = nullptr;
        return;
    }
    if (m_heldView)
        return;
    for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
        if (!item->inherits("QQuickFlickable"))
            continue;
        // A view that does not scroll by dragging now is left as it is.
        if (item->property("interactive").toBool()) {
            m_heldView = item;
            item->setProperty("interactive", false);
        }
        return;
    }
}

bool ReorderDragArea::contains(const QPointF& point) const
{
    return ReorderDropItem::contains(point) && !popupOver(this, mapToScene(point));
}

void ReorderDragArea::setCardId(const QString& id)
{
    if (m_cardIdText == id)
        return;
    const bool wasDimmed = isDimmed();
    m_cardIdText = id;
    m_cardID = parseUuid(id).value_or(QUuid());
    emit cardIdChanged();
    if (wasDimmed != isDimmed())
        emit dimmedChanged();
}

bool ReorderDragArea::isDimmed() const
{
    return m_controller && !m_cardID.isNull() && m_controller->isEnabled() &&
           m_controller->drag()->dimmedID() == m_cardID;
}

void ReorderDragArea::followController()
{
    disconnect(m_dimmedConnection);
    if (m_controller) {
        m_dimmedConnection = connect(m_controller->drag(), &CardDragState::dimmedIDChanged, this,
                                     &ReorderDragArea::dimmedChanged);
    }
    emit dimmedChanged();
}

void ReorderDragArea::setPictured(QQuickItem* item)
{
    if (m_pictured == item)
        return;
    m_pictured = item;
    emit picturedChanged();
}

void ReorderDragArea::dragWithPicture()
{
    // The card is drawn by itself, off the window: a crop of the window would carry along
    // whatever is drawn over the cell (the mascot's paws over the first row, the grid's
    // background at the rounded corners) and drag it across the window.
    QQuickItem* item = m_pictured ? m_pictured.data() : parentItem();
    QQuickWindow* window = this->window();
    QSharedPointer<QQuickItemGrabResult> grab;
    if (item && window && item->width() > 0 && item->height() > 0) {
        const qreal ratio = window->effectiveDevicePixelRatio();
        const qreal scale = std::min<qreal>(1, dragPictureWidth / item->width());
        grab = item->grabToImage(
            (QSizeF(item->width(), item->height()) * scale * ratio).toSize());
    }
    if (!grab) {
        startDrag();
        return;
    }
    m_grab = grab;
    connect(grab.data(), &QQuickItemGrabResult::ready, this, [this, window] {
        if (!m_grab)
            return;
        QImage image = m_grab->image();
        m_grab.reset();
        // The button went up while the picture was drawn: there is nothing to drag.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            holdScrolling(false);
            return;
        }
        image.setDevicePixelRatio(window ? window->effectiveDevicePixelRatio() : 1);
        startDrag(QPixmap::fromImage(image));
    });
}

int ReorderDragArea::startDrag(const QPixmap& picture)
{
    if (!m_controller || m_cardID.isNull())
        return Qt::IgnoreAction;
    std::unique_ptr<CardDragMimeData> mime = m_controller->beginDrag(m_cardID);
    if (!mime)
        return Qt::IgnoreAction;
    // The cell may go away while the drag runs (its folder switched, its card deleted),
    // so the drag hangs on the window and everything is checked again afterwards.
    QPointer<CardReorderController> controller = m_controller;
    QPointer<QQuickWindow> window = this->window();
    auto* drag = new QDrag(window ? static_cast<QObject*>(window) : controller.data());
    drag->setMimeData(mime.release());
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(QPoint(picture.width(), picture.height()) / 2 /
                         picture.devicePixelRatio());
    }
    // Qt deletes the drag once it is over; on X11 only after the receiver has read
    // the data it was offered, which may be well after exec returns.
    const Qt::DropAction action = drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (controller)
        controller->endDrag();
    // The drag took the pointer: the press it began with may never be seen to end here.
    holdScrolling(false);
    return action;
}

bool ReorderDragArea::takesCardDrags() const
{
    return m_controller->isEnabled() && !m_cardID.isNull();
}

void ReorderDragArea::cardDragEntered()
{
    m_controller->enteredCard(m_cardID);
}

bool ReorderDragArea::cardDragDropped()
{
    return m_controller->dropOnCard();
}

void ReorderDragArea::dragEnterEvent(QDragEnterEvent* event)
{
    // With reordering off the cell takes nothing; outside content falls through to the
    // grid behind it.
    if (!m_controller || !m_controller->isEnabled()) {
        event->ignore();
        return;
    }
    ReorderDropItem::dragEnterEvent(event);
}

} // namespace pinora
