/*
 * Answers both card-drag hooks from the reorder controller, keeping no state itself.
 */
#include "GridDropArea.h"

namespace pinora {

bool GridDropArea::takesCardDrags() const
{
    return m_controller->isEnabled();
}

bool GridDropArea::cardDragDropped()
{
    return m_controller->dropOnGrid();
}

} // namespace pinora
