import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// A modal question or alert of the settings window: a title, a message and its buttons,
// right to left as the desktop's dialogs are. Placed in the window's overlay.
Dialog {
    id: root

    property string message
    default property alias buttons: buttonRow.data

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.CloseOnEscape
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 3) : 0
    width: 380
    padding: 20
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground
    header: null
    background: Rectangle {
        radius: 12
        color: Theme.windowBackground
        border.width: 1
        border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.18)
    }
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
