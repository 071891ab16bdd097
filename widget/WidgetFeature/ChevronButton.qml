import QtQuick
import Pinora.DesignSystem

// A stepper button: a chevron on a small translucent capsule.
Rectangle {
    id: root

    property bool backward: false
    property string accessibleName

    signal clicked()

    width: 26
    height: 20
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.16)
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: root.clicked()

    SymbolIcon {
        anchors.centerIn: parent
        width: 10
        height: 10
        name: "chevron.right"
        rotation: root.backward ? 180 : 0
        color: Qt.rgba(1, 1, 1, 0.9)
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.clicked()
    }
}
