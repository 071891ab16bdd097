#pragma once

#include "ReorderDropItem.h"

#include <QUuid>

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
public:
    explicit ReorderDragArea(QQuickItem* parent = nullptr);

    QString cardId() const { return m_cardIdText; }
    void setCardId(const QString& id);
    bool isDimmed() const;

    // Runs the drag of this cell's card to its end; the drop action it ended with
    // (Qt::IgnoreAction when it was cancelled or nobody took it).
    Q_INVOKABLE int startDrag();

signals:
    void cardIdChanged();
    void dimmedChanged();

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
};

} // namespace pinora
