import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// A busy indicator that turns while `busy` and its window can be seen. The style's wheel
// turns for as long as the indicator is visible, running or not, so it is hidden as well
// while its window is minimized or closed to the tray.
BusyIndicator {
    property bool busy: false

    visible: busy && presence.shows
    running: visible

    WindowPresence { id: presence }
}
