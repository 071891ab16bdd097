import QtQuick
import Pinora.DesignSystem

// The image of the toolbar's paste button, `size` points square, in the button's
// foreground colour; the brand paw stands in when the drawing is missing.
Item {
    id: root

    property real size: 18
    property color color: Theme.foreground

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    SymbolIcon {
        id: icon
        anchors.centerIn: parent
        width: root.size
        height: root.size
        name: "PasteIcon"
        color: root.color
        visible: known
    }
    PawMark {
        anchors.centerIn: parent
        width: root.size
        visible: !icon.known
    }
}
