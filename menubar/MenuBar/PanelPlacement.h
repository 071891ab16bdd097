#pragma once

#include <QRect>
#include <QSize>

namespace pinora::PanelPlacement {

// Where the tray panel of `size` goes for an `anchor` (the tray icon, or the pointer as a
// 1×1 rectangle) on a screen whose free area is `area`: centred on the anchor, below it
// when there is room, else above it, and always wholly inside `area`. A panel taller or
// wider than the area is cut to it, so that no part of it is ever off the screen.
QRect frame(QSize size, const QRect& anchor, const QRect& area);

} // namespace pinora::PanelPlacement
