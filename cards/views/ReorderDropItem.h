#pragma once

#include "CardReorderController.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace pinora {

class ContentDropTarget;

// The drop handling that a card cell and the grid's background share. A drag of one of
// the program's cards is a reorder and goes to the grid's controller; anything else is
// outside content and goes to the content drop target around the grid, so it lands the
// same way wherever it is released.
class ReorderDropItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(pinora::CardReorderController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
public:
    explicit ReorderDropItem(QQuickItem* parent = nullptr);

    CardReorderController* controller() const { return m_controller; }
    void setController(CardReorderController* controller);

signals:
    void controllerChanged();

protected:
    // Whether a card drag may be released here at all.
    virtual bool takesCardDrags() const = 0;
    virtual void cardDragEntered() {}
    // A card drag was released here; whether it was taken.
    virtual bool cardDragDropped() = 0;

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    QPointer<CardReorderController> m_controller;

private:
    // The surface taking outside content, when the drag hovering here is one it takes.
    ContentDropTarget* outsideTarget(const QDropEvent* event) const;
    static void acceptAsMove(QDropEvent* event);

    QPointer<ContentDropTarget> m_hoveredTarget;
};

} // namespace pinora
