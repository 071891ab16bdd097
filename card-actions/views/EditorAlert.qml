import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// A small modal alert of the editor sheet: a title, an optional message and its buttons,
// laid out right to left as the desktop's dialogs are. Any button closes it.
Dialog {
    id: root

    property string message
    default property alias buttons: buttonRow.data

    modal: true
    closePolicy: Popup.CloseOnEscape
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 3) : 0
    width: Math.min(parent ? parent.width - 48 : 360, 360)
    padding: 20
    topPadding: 20

    // A popup takes the window's palette, not the sheet's: give it the program's own.
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground

    background: Rectangle {
        radius: 12
        color: Theme.windowBackground
        border.width: 1
        border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.15)
        SoftShadow {
            z: -1
            anchors.fill: parent
            radius: parent.radius
            blur: 12
            offsetY: 5
            color: Qt.rgba(0, 0, 0, 0.3)
        }
    }
    header: null
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }

    contentItem: Column {
        spacing: 12
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.body, Font.DemiBold)
            color: Theme.foreground
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: root.message.length > 0
            text: root.message
            textFormat: Text.PlainText
            font: AppFont.callout
            color: Theme.secondaryForeground
            wrapMode: Text.Wrap
        }
        Row {
            id: buttonRow
            anchors.right: parent.right
            layoutDirection: Qt.RightToLeft
            spacing: 8
            topPadding: 4
        }
    }
}
