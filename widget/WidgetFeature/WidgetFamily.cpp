/*
 * Holds the layout rules of the widget sizes as pure functions without state. The column and row
 * counts are the base: capacity, the visible count and the cell lookup derive from them, so a
 * changed grid carries through. The other functions choose the header, the tap hint, the window
 * size and a position that stays on a screen.
 */
#include "WidgetFamily.h"

#include "QuickCopyEntry.h"

#include <algorithm>

namespace pinora::WidgetLayout {

QString rawValue(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small:
        return QStringLiteral("small");
    case WidgetFamily::medium:
        return QStringLiteral("medium");
    case WidgetFamily::large:
        return QStringLiteral("large");
    }
    return {};
}

std::optional<WidgetFamily> familyFromRawValue(const QString& raw)
{
    // Searches through rawValue, so the two directions cannot disagree on a spelling; text that
    // matches no family gives nothing.
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        if (rawValue(family) == raw)
            return family;
    }
    return std::nullopt;
}

int columns(WidgetFamily family)
{
    return family == WidgetFamily::small ? 1 : 2;
}

int rows(WidgetFamily family)
{
    return family == WidgetFamily::large ? 5 : 2;
}

// Gives 2 for small, 4 for medium and 10 for large; cardLimit in the header must stay at least as
// high as the largest.
int capacity(WidgetFamily family)
{
    return columns(family) * rows(family);
}

int visibleCount(WidgetFamily family, int cardCount)
{
    return std::clamp(cardCount, 0, capacity(family));
}

std::optional<int> cardIndex(WidgetFamily family, int row, int column, int cardCount)
{
    if (row < 0 || row >= rows(family) || column < 0 || column >= columns(family))
        return std::nullopt;
    // Medium with three cards: cell (1, 0) gives 1 * 2 + 0 = 2, the last card, while cell (1, 1)
    // gives 3 and stays empty.
    const int index = row * columns(family) + column;
    if (index >= visibleCount(family, cardCount))
        return std::nullopt;
    return index;
}

Header header(WidgetFamily family, const QuickCopyEntry& entry)
{
    // With fewer than two tabs there is nothing to switch between, so only a name can be shown.
    if (entry.tabs.size() < 2)
        return entry.folderName.isEmpty() ? Header::none : Header::folderName;
    return family == WidgetFamily::small ? Header::cyclePill : Header::tabBar;
}

bool offersTapHint(WidgetFamily family, int visibleCards)
{
    return family != WidgetFamily::small && visibleCards > 0;
}

QSize windowSize(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small:
        return {170, 170};
    case WidgetFamily::medium:
        return {364, 170};
    case WidgetFamily::large:
        return {364, 382};
    }
    return {};
}

QPoint reachablePosition(const QRect& window, const QList<QRect>& screens)
{
    // Squared gap between the window and an area, 0 when they overlap. The product is taken in 64
    // bits because a far coordinate squared can exceed an int.
    const auto distance = [&](const QRect& area) {
        const int dx = std::max({0, area.left() - window.right(), window.left() - area.right()});
        const int dy = std::max({0, area.top() - window.bottom(), window.top() - area.bottom()});
        return qint64(dx) * dx + qint64(dy) * dy;
    };
    const auto nearest = std::min_element(screens.begin(), screens.end(),
                                          [&](const QRect& a, const QRect& b) {
                                              return distance(a) < distance(b);
                                          });
    if (nearest == screens.end() || window.intersects(*nearest))
        return window.topLeft();
    // QRect's right() is left + width - 1, hence the + 1. A 364 wide window at x 2000 beside a
    // 1920 wide screen starting at 0 moves to 1919 + 1 - 364 = 1556.
    const QRect& area = *nearest;
    // A window larger than the area keeps its top left corner on it.
    return {std::max(area.left(), std::min(window.left(), area.right() + 1 - window.width())),
            std::max(area.top(), std::min(window.top(), area.bottom() + 1 - window.height()))};
}

} // namespace pinora::WidgetLayout
