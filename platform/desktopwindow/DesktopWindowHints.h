#pragma once

class QWindow;

// Asks the window manager to treat a window as part of the desktop: kept below other
// windows, shown on every workspace and left out of the taskbar and the pager. Does
// nothing off X11 or before the window is shown (call it again once it is).
namespace pinora::DesktopWindowHints {

void apply(QWindow* window);

} // namespace pinora::DesktopWindowHints
