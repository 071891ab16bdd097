#include "PanelPlacement.h"

#include <algorithm>

namespace pinora::PanelPlacement {
namespace {

// The gap between the anchor and the panel.
constexpr int gap = 6;

} // namespace

QRect frame(QSize size, const QRect& anchor, const QRect& area)
{
    const QSize fitted = size.boundedTo(area.size());
    int x = anchor.center().x() - fitted.width() / 2;
    int y = anchor.y() + anchor.height() + gap;
    const int areaEnd = area.y() + area.height();
    if (y + fitted.height() > areaEnd)
        y = anchor.y() - gap - fitted.height();
    x = std::clamp(x, area.x(), area.x() + area.width() - fitted.width());
    y = std::clamp(y, area.y(), areaEnd - fitted.height());
    return QRect(QPoint(x, y), fitted);
}

} // namespace pinora::PanelPlacement
