import QtQuick
import Pinora.DesignSystem

// The window's alert item for screen-reader announcements: it takes each announced text
// and shows itself again, which screen readers speak as an alert. It draws nothing, being
// an empty item; it keeps its full opacity, since Qt reports a transparent item to
// assistive technology as invisible, and an invisible alert is never spoken.
Item {
    id: root

    property string text

    width: 1
    height: 1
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
