import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// A card type's symbol in white on a rounded square of the type's tint.
Item {
    id: root

    property string symbol
    property color tint

    width: 24
    height: 24
    Accessible.ignored: true

    SoftShadow {
        anchors.fill: parent
        radius: 8
        blur: 3
        offsetY: 2
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.lighter(root.tint, 1.15) }
            GradientStop { position: 1.0; color: root.tint }
        }
    }
    SymbolIcon {
        anchors.centerIn: parent
        width: 14
        height: 14
        name: root.symbol
        color: "white"
    }
}
