import QtQuick

// A drop shadow behind a rounded shape, built from layered outlines that fade outwards,
// since Qt 6.4 offers no blur effect in its standard modules. Put it first among the
// shape's siblings with the same geometry.
Item {
    id: root

    property real radius: 0
    property real blur: 8
    property real offsetX: 0
    property real offsetY: 3
    property color color: Qt.rgba(0, 0, 0, 0.22)

    readonly property int layers: Math.max(1, Math.min(12, Math.round(blur)))

    Accessible.ignored: true

    Repeater {
        model: root.layers
        Rectangle {
            readonly property real spread: root.blur * (index + 1) / root.layers - root.blur / 2
            x: root.offsetX - spread
            y: root.offsetY - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + Math.max(0, spread)
            color: Qt.rgba(root.color.r, root.color.g, root.color.b,
                           root.color.a * 1.6 / root.layers)
        }
    }
}
