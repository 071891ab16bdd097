#pragma once

#include <QRect>
#include <QSize>

namespace pinora::PanelPlacement {

// Which side of its anchor the panel stands on.
enum class Side { below, above };

// The side of `anchor` a panel of `size` opens on, on a screen whose free area is `area`:
// below when there is room, else above. An open panel keeps it whatever its height becomes:
// without a tray the anchor is the pointer, and a panel that changed sides as the user
// switched folders would jump from one side of the pointer to the other.
Side openingSide(QSize size, const QRect& anchor, const QRect& area);

// Where the tray panel of `size` goes for an `anchor` (the tray icon, or the pointer as a
// 1×1 rectangle) on `side` of it: centred on the anchor, and always wholly inside `area`.
// A panel taller or wider than the area is cut to it, so that no part of it is ever off the
// screen.
QRect frame(QSize size, const QRect& anchor, const QRect& area, Side side);

} // namespace pinora::PanelPlacement
