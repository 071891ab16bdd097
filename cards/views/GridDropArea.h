#pragma once

#include "ReorderDropItem.h"

namespace pinora {

// The grid's background between and around the cells: it keeps a card drag that began
// in this grid droppable there, and hands outside content on like the cells do.
class GridDropArea : public ReorderDropItem {
    Q_OBJECT
    QML_ELEMENT
public:
    using ReorderDropItem::ReorderDropItem;

protected:
    bool takesCardDrags() const override;
    bool cardDragDropped() override;
};

} // namespace pinora
