import QtQuick
import QtQuick.Shapes
import Pinora.DesignSystem
import "CatPaths.js" as P

// The mascot's head in its own 120 by 100 box: ears, face, eyes open or shut, nose,
// mouth, whiskers and cheeks, in the fur colour with a dark outline.
Item {
    id: root

    property bool eyesClosed: false
    property color fur: Theme.catFur
    property color ink: Theme.onCatFur
    readonly property color blush: "#FF9EB5"

    width: 120
    height: 100
    Accessible.ignored: true

    Shape {
        anchors.fill: parent
        antialiasing: true

        // Ears first, so the face covers their base.
        ShapePath {
            fillColor: root.fur
            strokeColor: root.ink
            strokeWidth: 3
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M 12 44 L 17 2 L 50 24 Z M 108 44 L 103 2 L 70 24 Z" }
        }
        ShapePath {
            fillColor: Qt.rgba(root.blush.r, root.blush.g, root.blush.b, 0.85)
            strokeColor: "transparent"
            PathSvg { path: "M 21 34 L 23 13 L 39 25 Z M 99 34 L 97 13 L 81 25 Z" }
        }
        ShapePath {
            fillColor: root.fur
            strokeColor: root.ink
            strokeWidth: 3
            PathSvg { path: P.ellipse(60, 58, 54, 41) }
        }
        ShapePath {
            fillColor: Qt.rgba(root.blush.r, root.blush.g, root.blush.b, 0.55)
            strokeColor: "transparent"
            PathSvg { path: P.ellipse(26, 74, 8, 4.5) + " " + P.ellipse(94, 74, 8, 4.5) }
        }
        // Open eyes with their highlights.
        ShapePath {
            fillColor: root.eyesClosed ? "transparent" : root.ink
            strokeColor: "transparent"
            PathSvg { path: P.ellipse(42, 56, 6.5, 8.5) + " " + P.ellipse(78, 56, 6.5, 8.5) }
        }
        ShapePath {
            fillColor: root.eyesClosed ? "transparent" : "white"
            strokeColor: "transparent"
            PathSvg { path: P.ellipse(44.5, 52, 2.3, 2.3) + " " + P.ellipse(80.5, 52, 2.3, 2.3) }
        }
        // Shut eyes.
        ShapePath {
            fillColor: "transparent"
            strokeColor: root.eyesClosed ? root.ink : "transparent"
            strokeWidth: 3.5
            capStyle: ShapePath.RoundCap
            PathSvg { path: "M 33 56 Q 42 63 51 56 M 69 56 Q 78 63 87 56" }
        }
        ShapePath {
            fillColor: "#FF7A9A"
            strokeColor: "transparent"
            PathSvg { path: "M 55 68 L 65 68 L 60 74 Z" }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: root.ink
            strokeWidth: 2.5
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M 52.5 77 Q 56.25 81.5 60 77 Q 63.75 81.5 67.5 77" }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.7)
            strokeWidth: 2
            capStyle: ShapePath.RoundCap
            PathSvg {
                path: "M 24 66 L 1 61 M 24 72 L 0 73 M 96 66 L 119 61 M 96 72 L 120 73"
            }
        }
    }
}
