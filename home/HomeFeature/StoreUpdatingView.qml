import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The main window's content while the first start after an update moves the library to
// its new layout, which takes a while on a large library: the window stays live and says
// what it waits for.
Rectangle {
    id: root
    objectName: "storeUpdating"

    implicitWidth: 480
    implicitHeight: 420
    color: Theme.windowBackground

    Column {
        width: Math.max(0, parent.width - 64)
        anchors.centerIn: parent
        spacing: 16

        BusySpinner {
            objectName: "storeUpdating.progress"
            anchors.horizontalCenter: parent.horizontalCenter
            busy: true
            Accessible.ignored: true
        }

        Text {
            objectName: "storeUpdating.title"
            width: parent.width
            text: Strings.text("store.updating.title")
            textFormat: Text.PlainText
            font: AppFont.button
            color: Theme.secondaryForeground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Component.onCompleted: ScreenReader.post(Strings.text("store.updating.title"))
}
