import QtQuick
import Pinora.DesignSystem

// The brand paw, scaled to fit a square of `width`; without a tint it takes the
// foreground colour it is given through `color`.
Item {
    id: root

    property color tint: "transparent"
    property color foreground: Theme.foreground

    implicitWidth: 24
    implicitHeight: width
    height: width
    Accessible.ignored: true

    SymbolIcon {
        anchors.fill: parent
        name: "PasteIcon"
        color: root.tint.a > 0 ? root.tint : root.foreground
    }
}
