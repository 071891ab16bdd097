#pragma once

#include "ReorderDropItem.h"

#include <QPixmap>
#include <QPointer>
#include <QSharedPointer>
#include <QUuid>

class QQuickItemGrabResult;

namespace pinora {

// A card cell as a drag source and a drop target for reordering. It starts a drag of its
// card with `startDrag()` (called by the cell's pointer handling once a press has moved
// far enough), and tells whether its card is the one being dragged (`dimmed`), which the
// cell shows by fading. With reordering off it neither drags nor takes drops, so outside
// content falls through to the grid behind it.
class ReorderDragArea : public ReorderDropItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString cardId READ cardId WRITE setCardId NOTIFY cardIdChanged)
    Q_PROPERTY(bool dimmed READ isDimmed NOTIFY dimmedChanged)
    // What the picture that follows the pointer shows: the cell's card; by default the
    // item this one lies over.
    Q_PROPERTY(QQuickItem* pictured READ pictured WRITE setPictured NOTIFY picturedChanged)
public:
    explicit ReorderDragArea(QQuickItem* parent = nullptr);
    ~ReorderDragArea() override;

    QString cardId() const { return m_cardIdText; }
    void setCardId(const QString& id);
    bool isDimmed() const;

    QQuickItem* pictured() const { return m_pictured; }
    void setPictured(QQuickItem* item);

    // Runs the drag of this cell's card to its end, with `picture` following the pointer;
    // the drop action it ended with (Qt::IgnoreAction when it was cancelled or nobody
    // took it).
    Q_INVOKABLE int startDrag(const QPixmap& picture = {});
    // Draws the picture of the card, then runs its drag, unless the button has gone up
    // meanwhile.
    Q_INVOKABLE void dragWithPicture();

    // A mouse press on the card holds the scrolling of the view around it until it ends:
    // the view would otherwise take a drag straight up or down for a scroll before the
    // card's drag could start, so a card could only be reordered by a drag that began
    // sideways. The wheel and the scroll bar still scroll.
    Q_INVOKABLE void holdScrolling(bool held);

    // Where an open popup (a sheet, a menu, a question) lies over the cell, the cell is not
    // under the pointer. Qt offers a press that an item of a popup took to the pointer
    // handlers of the items behind the popup as well: a folder row dragged in a sheet over
    // the grid would also press the card behind it, whose drag and whose view's scrolling
    // then fought the row for the pointer.
    bool contains(const QPointF& point) const override;

signals:
    void cardIdChanged();
    void dimmedChanged();
    void picturedChanged();

protected:
    bool takesCardDrags() const override;
    void cardDragEntered() override;
    bool cardDragDropped() override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    void followController();

    QString m_cardIdText;
    QUuid m_cardID;
    QMetaObject::Connection m_dimmedConnection;
    // The view whose scrolling a press holds, while one does.
    QPointer<QQuickItem> m_heldView;
    QPointer<QQuickItem> m_pictured;
    // The picture being drawn for a drag about to start.
    QSharedPointer<QQuickItemGrabResult> m_grab;
};

} // namespace pinora
