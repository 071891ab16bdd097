import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// The panel's own toast, above the footer; clicks go through it.
Rectangle {
    id: root
    property string text

    visible: opacity > 0
    opacity: text.length > 0 ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    width: Math.min(label.implicitWidth + 24, 440)
    height: label.implicitHeight + 12
    radius: height / 2
    color: Theme.material
    border.width: 0.5
    border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.2)
    enabled: false

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 416)
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        font: AppFont.caption
        color: Theme.foreground
    }
}
