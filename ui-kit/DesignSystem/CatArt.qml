import QtQuick
import QtQuick.Shapes
import Pinora.DesignSystem
import "CatPaths.js" as P

// The mascot artwork in one of its poses, drawn in QML and scaled to the item:
//   "hello"    waving, head and shoulders (200 by 180)
//   "full"     sitting, the whole cat (200 by 180)
//   "empty"    lying down asleep (171 by 117)
//   "pairPeek" two cats peeking over an edge (267 by 196)
// With `keepAspect` off it fills the item in both directions.
Item {
    id: root

    property string pose: "full"
    property bool eyesClosed: false
    property bool keepAspect: true

    readonly property size designSize: pose === "empty" ? Qt.size(171, 117)
                                     : pose === "pairPeek" ? Qt.size(267, 196)
                                     : Qt.size(200, 180)
    readonly property real xScale: width / designSize.width
    readonly property real yScale: keepAspect ? xScaleFit : height / designSize.height
    readonly property real xScaleFit: Math.min(width / designSize.width,
                                               height / designSize.height)

    implicitWidth: designSize.width
    implicitHeight: designSize.height
    Accessible.ignored: true

    Item {
        id: canvas
        width: root.designSize.width
        height: root.designSize.height
        x: root.keepAspect ? (root.width - width * root.xScaleFit) / 2 : 0
        y: root.keepAspect ? (root.height - height * root.xScaleFit) / 2 : 0
        transform: Scale {
            xScale: root.keepAspect ? root.xScaleFit : root.xScale
            yScale: root.yScale
        }

        // Sitting: tail, body with belly and front paws, head on top.
        Shape {
            visible: root.pose === "full"
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: "transparent"
                strokeColor: Theme.onCatFur
                strokeWidth: 20
                capStyle: ShapePath.RoundCap
                PathSvg { path: "M 138 166 C 176 166 190 140 178 112" }
            }
            ShapePath {
                fillColor: "transparent"
                strokeColor: Theme.catFur
                strokeWidth: 14
                capStyle: ShapePath.RoundCap
                PathSvg { path: "M 138 166 C 176 166 190 140 178 112" }
            }
            ShapePath {
                fillColor: Theme.catFur
                strokeColor: Theme.onCatFur
                strokeWidth: 3
                PathSvg { path: "M 58 172 C 48 128 70 92 100 92 C 130 92 152 128 142 172 Z" }
            }
            ShapePath {
                fillColor: Qt.rgba(1, 1, 1, 0.35)
                strokeColor: "transparent"
                PathSvg { path: P.ellipse(100, 140, 22, 26) }
            }
            ShapePath {
                fillColor: Theme.catFur
                strokeColor: Theme.onCatFur
                strokeWidth: 3
                PathSvg { path: P.ellipse(84, 171, 13, 7.5) + " " + P.ellipse(116, 171, 13, 7.5) }
            }
        }
        CatHead {
            visible: root.pose === "full"
            x: 40
            y: 12
            eyesClosed: root.eyesClosed
        }

        // Waving: shoulders, the raised paw, then the head a little larger.
        Shape {
            visible: root.pose === "hello"
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: Theme.catFur
                strokeColor: Theme.onCatFur
                strokeWidth: 3
                PathSvg { path: "M 42 180 C 46 132 72 112 100 112 C 128 112 154 132 158 180 Z" }
            }
            ShapePath {
                fillColor: "transparent"
                strokeColor: Theme.onCatFur
                strokeWidth: 26
                capStyle: ShapePath.RoundCap
                PathSvg { path: "M 60 150 C 44 138 34 118 30 96" }
            }
            ShapePath {
                fillColor: "transparent"
                strokeColor: Theme.catFur
                strokeWidth: 20
                capStyle: ShapePath.RoundCap
                PathSvg { path: "M 60 150 C 44 138 34 118 30 96" }
            }
            ShapePath {
                fillColor: "#FF9EB5"
                strokeColor: "transparent"
                PathSvg {
                    path: P.ellipse(30, 99, 4.5, 3.5) + " " + P.ellipse(23.5, 90, 2.4, 2.4) + " "
                          + P.ellipse(30, 87.5, 2.4, 2.4) + " " + P.ellipse(36.5, 90, 2.4, 2.4)
                }
            }
        }
        CatHead {
            visible: root.pose === "hello"
            x: 40
            y: 6
            scale: 1.18
            transformOrigin: Item.Top
            eyesClosed: root.eyesClosed
        }

        // Asleep on its front: tail along the ground, a loaf of a body, paws tucked in,
        // head resting to the left, and two Zs rising.
        Shape {
            visible: root.pose === "empty"
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: "transparent"
                strokeColor: Theme.onCatFur
                strokeWidth: 17
                capStyle: ShapePath.RoundCap
                PathSvg { path: "M 140 108 C 160 110 168 100 164 86" }
            }
            ShapePath {
                fillColor: "transparent"
                strokeColor: Theme.catFur
                strokeWidth: 11
                capStyle: ShapePath.RoundCap
                PathSvg { path: "M 140 108 C 160 110 168 100 164 86" }
            }
            ShapePath {
                fillColor: Theme.catFur
                strokeColor: Theme.onCatFur
                strokeWidth: 3
                PathSvg { path: "M 40 112 C 34 76 66 60 104 60 C 140 60 160 80 152 112 Z" }
            }
            ShapePath {
                fillColor: Theme.catFur
                strokeColor: Theme.onCatFur
                strokeWidth: 3
                PathSvg { path: P.ellipse(46, 110, 14, 6.5) + " " + P.ellipse(76, 111, 14, 6.5) }
            }
            ShapePath {
                fillColor: "transparent"
                strokeColor: Qt.rgba(1, 1, 1, 0.85)
                strokeWidth: 2.6
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                PathSvg { path: "M 112 22 L 122 22 L 112 32 L 122 32 M 128 8 L 135 8 L 128 15 L 135 15" }
            }
        }
        CatHead {
            visible: root.pose === "empty"
            x: 6
            y: 26
            scale: 0.72
            transformOrigin: Item.TopLeft
            eyesClosed: true
        }

        // Two heads over an edge, their paws on it.
        CatHead {
            visible: root.pose === "pairPeek"
            x: 28
            y: 70
            scale: 1.02
            eyesClosed: root.eyesClosed
        }
        CatHead {
            visible: root.pose === "pairPeek"
            x: 128
            y: 62
            scale: 1.1
            eyesClosed: root.eyesClosed
        }
        Shape {
            visible: root.pose === "pairPeek"
            anchors.fill: parent
            antialiasing: true
            ShapePath {
                fillColor: Theme.catFur
                strokeColor: Theme.onCatFur
                strokeWidth: 3
                PathSvg {
                    path: P.capsule(52, 166, 26, 20) + " " + P.capsule(106, 166, 26, 20) + " "
                          + P.capsule(154, 166, 26, 20) + " " + P.capsule(210, 166, 26, 20)
                }
            }
        }
    }
}
