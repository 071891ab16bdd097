import QtQuick
import Pinora.DesignSystem

// The shape both sign-in buttons share: a 40-point rounded rectangle with a 1-point
// border inside its edge that takes clicks anywhere, and follows a disabled ancestor.
Rectangle {
    id: root

    property color fill: "white"
    property color borderColor: "transparent"
    readonly property font labelFont: Qt.font({ family: Theme.bodyFont.family, pixelSize: 16,
                                                weight: Font.Medium })
    signal clicked()

    implicitHeight: 40
    radius: 8
    color: fill
    // A focus ring while the keyboard is on it.
    border.width: activeFocus ? 2 : 1
    border.color: activeFocus ? "#0A84FF" : borderColor
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (root.enabled) root.clicked()
    activeFocusOnTab: true
    Keys.onSpacePressed: if (root.enabled) root.clicked()
    Keys.onReturnPressed: if (root.enabled) root.clicked()

    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
