import QtQuick
import Pinora.DesignSystem

// The window's alert item for screen-reader announcements: it takes each announced text
// and shows itself again, which screen readers speak as an alert. It draws nothing.
Item {
    id: root

    property string text

    width: 1
    height: 1
    opacity: 0
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: root.text

    Connections {
        target: ScreenReader
        function onAnnouncementRequested(text, priority) {
            root.visible = false
            root.text = text
            Qt.callLater(function() { root.visible = true })
        }
    }
}
