import QtQuick
import QtQuick.Shapes
import Pinora.DesignSystem

// The colour block at the leading edge of a widget card of type colour: rounded on its
// two leading corners like the card, square where it meets the card's text.
Shape {
    id: root

    property color color: "transparent"
    readonly property real radius: 10

    implicitWidth: 44
    Accessible.ignored: true

    ShapePath {
        fillColor: root.color
        strokeColor: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.12)
        strokeWidth: 0.5
        // Drawn half a line inside the edge, so the border stays within the block.
        PathSvg {
            readonly property real i: 0.25
            readonly property real w: root.width - i
            readonly property real h: root.height - i
            readonly property real r: Math.max(0, Math.min(root.radius, root.height / 2) - i)
            path: "M " + (i + r) + " " + i + " L " + w + " " + i + " L " + w + " " + h
                  + " L " + (i + r) + " " + h + " A " + r + " " + r + " 0 0 1 " + i + " " + (h - r)
                  + " L " + i + " " + (i + r) + " A " + r + " " + r + " 0 0 1 " + (i + r) + " " + i
                  + " Z"
        }
    }
}
