import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// The login sheets' Cancel: 16-point medium text on a faint tint of the foreground, at
// least 88 by 32 points, dimmed while pressed. A Tab stop like the sign-in buttons, taken
// by Space or Return.
Rectangle {
    id: root

    property bool onCanvas: false
    readonly property color ink: onCanvas ? OnboardingStyle.foreground : Theme.foreground
    signal clicked()

    implicitWidth: Math.max(88, label.implicitWidth + 32)
    implicitHeight: Math.max(32, label.implicitHeight + 8)
    radius: 8
    color: Qt.rgba(ink.r, ink.g, ink.b, 0.1)
    opacity: area.pressed ? 0.7 : 1
    // A focus ring while the keyboard is on it.
    border.width: activeFocus ? 2 : 0
    border.color: "#0A84FF"
    Accessible.role: Accessible.Button
    Accessible.name: label.text
    Accessible.onPressAction: root.clicked()
    activeFocusOnTab: true
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()

    Text {
        id: label
        anchors.centerIn: parent
        text: L10n.text("common.cancel")
        textFormat: Text.PlainText
        font: Qt.font({ family: Theme.bodyFont.family, pixelSize: 16, weight: Font.Medium })
        color: root.ink
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
