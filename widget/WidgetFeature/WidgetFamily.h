#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace pinora {

struct QuickCopyEntry;

// The three sizes a widget comes in, and how each lays out an entry: a fixed grid of
// cards filled row by row, under a header that names or switches the folder.
enum class WidgetFamily { small, medium, large };

namespace WidgetLayout {

// "small", "medium", "large", as kept in an instance's record.
QString rawValue(WidgetFamily family);
std::optional<WidgetFamily> familyFromRawValue(const QString& raw);

int columns(WidgetFamily family);
int rows(WidgetFamily family);
int capacity(WidgetFamily family);
// The most cards any family shows: what a read asks the library for.
constexpr int cardLimit = 10;

// How many of `cardCount` cards the family shows.
int visibleCount(WidgetFamily family, int cardCount);
// The card in the cell at (row, column): cards fill the grid row by row, left to right.
// Nothing when the cell lies past the last card (it stays empty and keeps its place).
std::optional<int> cardIndex(WidgetFamily family, int row, int column, int cardCount);

// What sits in the header line.
enum class Header { none, folderName, cyclePill, tabBar };
Header header(WidgetFamily family, const QuickCopyEntry& entry);
// Whether the header line may also carry the tap hint when it fits beside the header.
bool offersTapHint(WidgetFamily family, int visibleCards);

// The window of an instance of the family, in device-independent pixels.
QSize windowSize(WidgetFamily family);

// Where a widget whose window would cover `window` goes among the screens' usable areas:
// where it is while any part of it is on a screen; otherwise (its screen is gone) inside the
// nearest one, as close to its old place as fits, so that it and its menu can be reached.
// Unchanged when there are no screens.
QPoint reachablePosition(const QRect& window, const QList<QRect>& screens);

} // namespace WidgetLayout
} // namespace pinora
