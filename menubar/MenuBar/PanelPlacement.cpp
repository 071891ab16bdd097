/*
 * Picks a side for the panel, then computes its rectangle, both from the same gap and the same
 * height limit.
 */
#include "PanelPlacement.h"

#include <algorithm>

namespace pinora::PanelPlacement {
namespace {

// The gap between the anchor and the panel.
constexpr int gap = 6;

} // namespace

Side openingSide(QSize size, const QRect& anchor, const QRect& area)
{
    const int height = std::min(size.height(), area.height());
    // With an area from 0 to 1000, an anchor at 980 of height 20 and a panel of 400, this is 1406,
    // so the panel opens above.
    const int bottom = anchor.y() + anchor.height() + gap + height;
    return bottom > area.y() + area.height() ? Side::above : Side::below;
}

QRect frame(QSize size, const QRect& anchor, const QRect& area, Side side)
{
    const QSize fitted = size.boundedTo(area.size());
    int x = anchor.center().x() - fitted.width() / 2;
    int y = side == Side::below ? anchor.y() + anchor.height() + gap
                                : anchor.y() - gap - fitted.height();
    // Fitting the size first keeps each upper bound from falling below its lower one, as
    // std::clamp requires.
    x = std::clamp(x, area.x(), area.x() + area.width() - fitted.width());
    y = std::clamp(y, area.y(), area.y() + area.height() - fitted.height());
    return QRect(QPoint(x, y), fitted);
}

} // namespace pinora::PanelPlacement
