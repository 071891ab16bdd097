import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// The toast itself: a paw and the message for a finished operation (at most three
// lines), the message alone and uncut for a problem. It takes no clicks: what lies
// below stays usable.
Item {
    id: root

    property string message
    property int tone: ToastCenter.Done

    readonly property bool isDone: tone === ToastCenter.Done
    readonly property real innerWidth: Math.max(0, width - 48 - 32)

    implicitWidth: content.implicitWidth + 32 + 48
    implicitHeight: content.height + 20 + 8

    SoftShadow {
        anchors.fill: card
        radius: card.radius
        blur: 8
        offsetY: 3
        color: Qt.rgba(0, 0, 0, 0.22)
    }

    Rectangle {
        id: card
        x: 24
        y: 8
        width: root.width - 48
        height: content.height + 20
        radius: Theme.toastCornerRadius
        color: Theme.material
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.3)
    }

    Item {
        id: content
        x: card.x + 16
        y: card.y + 10
        implicitWidth: (paw.visible ? paw.width + 8 : 0) + label.implicitWidth
        width: root.innerWidth
        height: label.height

        PawMark {
            id: paw
            objectName: "toast.mark"
            visible: root.isDone
            width: 17
            tint: Theme.catInk
            // The paw's bottom edge sits one point below the first line's baseline.
            y: label.baselineOffset - height + 1
        }

        Text {
            id: label
            objectName: "toast.message"
            x: paw.visible ? paw.width + 8 : 0
            width: content.width - x
            text: root.message
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.body, Font.Medium)
            color: Theme.foreground
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            maximumLineCount: root.isDone ? 3 : 100000
            elide: root.isDone ? Text.ElideRight : Text.ElideNone
        }
    }
}
