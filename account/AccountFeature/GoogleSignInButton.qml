import QtQuick
import QtQuick.Shapes
import Pinora.DesignSystem
import Pinora.AppUI

// "Sign in with Google", drawn by the program: a four-coloured G of our own drawing and
// the label, white with black text on the brand canvas, else on the text background with
// the foreground colour, always with a faint border.
AbstractSignInButton {
    id: root

    property bool usesBrandCanvas: false

    Accessible.name: L10n.text("login.google")
    fill: usesBrandCanvas ? "white" : Theme.textBackground
    borderColor: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.18)

    Row {
        anchors.centerIn: parent
        spacing: 20 / 3
        Shape {
            id: mark
            readonly property real size: 35 / 3
            readonly property real stroke: size * 0.22
            readonly property real radius: (size - stroke) / 2
            width: size
            height: size
            anchors.verticalCenter: parent.verticalCenter

            component Arc: ShapePath {
                property real from
                property real sweep
                strokeWidth: mark.stroke
                fillColor: "transparent"
                capStyle: ShapePath.FlatCap
                PathAngleArc {
                    centerX: mark.size / 2
                    centerY: mark.size / 2
                    radiusX: mark.radius
                    radiusY: mark.radius
                    startAngle: from
                    sweepAngle: sweep
                    moveToStart: true
                }
            }
            Arc { strokeColor: "#4285F4"; from: 0; sweep: 45 }
            Arc { strokeColor: "#34A853"; from: 45; sweep: 90 }
            Arc { strokeColor: "#FBBC05"; from: 135; sweep: 85 }
            Arc { strokeColor: "#EA4335"; from: 220; sweep: 95 }
            ShapePath {
                strokeWidth: -1
                fillColor: "#4285F4"
                startX: mark.size / 2
                startY: (mark.size - mark.stroke) / 2
                PathLine { x: mark.size; y: (mark.size - mark.stroke) / 2 }
                PathLine { x: mark.size; y: (mark.size + mark.stroke) / 2 }
                PathLine { x: mark.size / 2; y: (mark.size + mark.stroke) / 2 }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.text("login.google")
            textFormat: Text.PlainText
            font: root.labelFont
            color: root.usesBrandCanvas ? "black" : Theme.foreground
        }
    }
}
