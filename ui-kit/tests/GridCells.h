#pragma once

#include <QQuickItem>
#include <QRectF>
#include <QStringList>

#include <cmath>
#include <utility>

namespace pinora::testing {

// What is wrong with where the cells of `grid` (a GridView flowing left to right) stand:
// each shown cell named `prefix` + its index must sit at the place its index gives it,
// counted from `origin` (below a header, say), and no two may overlap. Empty when every
// cell is in place.
inline QStringList misplacedCells(QQuickItem* grid, const QString& prefix, QPointF origin = {})
{
    QStringList faults;
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    const qreal cellWidth = grid->property("cellWidth").toReal();
    const qreal cellHeight = grid->property("cellHeight").toReal();
    if (!content || cellWidth <= 0 || cellHeight <= 0)
        return {QStringLiteral("no cells")};
    const int columns = std::max(1, int(std::floor(grid->width() / cellWidth)));
    QList<std::pair<int, QRectF>> placed;
    for (QQuickItem* cell : content->childItems()) {
        if (!cell->isVisible() || !cell->objectName().startsWith(prefix))
            continue;
        bool numbered = false;
        const int index = cell->objectName().mid(prefix.size()).toInt(&numbered);
        if (!numbered)
            continue;
        const QPointF expected =
            origin + QPointF((index % columns) * cellWidth, (index / columns) * cellHeight);
        if (std::abs(cell->x() - expected.x()) > 0.5 || std::abs(cell->y() - expected.y()) > 0.5)
            faults << QStringLiteral("cell %1 at %2,%3 instead of %4,%5")
                          .arg(index)
                          .arg(cell->x())
                          .arg(cell->y())
                          .arg(expected.x())
                          .arg(expected.y());
        const QRectF frame(cell->position(), cell->size());
        for (const auto& [other, otherFrame] : std::as_const(placed)) {
            const QRectF common = frame.intersected(otherFrame);
            if (common.width() > 0.5 && common.height() > 0.5)
                faults << QStringLiteral("cells %1 and %2 overlap").arg(other).arg(index);
        }
        placed.append({index, frame});
    }
    if (placed.isEmpty())
        faults << QStringLiteral("no cell shown");
    return faults;
}

} // namespace pinora::testing
