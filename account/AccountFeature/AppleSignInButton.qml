import QtQuick
import QtQuick.Shapes
import Pinora.DesignSystem
import Pinora.AppUI

// "Sign in with Apple", drawn by the program: the apple mark and the label on a black or
// white rounded rectangle. Its colour is fixed for the button's life, like the platform's
// own button; the owner swaps it when the appearance changes.
AbstractSignInButton {
    id: root

    property bool white: false
    readonly property color ink: white ? "black" : "white"

    Accessible.name: L10n.text("login.apple")
    fill: white ? "white" : "black"
    borderColor: white ? Qt.rgba(0, 0, 0, 0.12) : "transparent"

    Row {
        anchors.centerIn: parent
        spacing: 6
        Shape {
            id: mark
            width: 16
            height: 19
            anchors.verticalCenter: parent.verticalCenter
            ShapePath {
                strokeWidth: -1
                fillColor: root.ink
                scale: Qt.size(mark.width / 20, mark.height / 20)
                PathSvg {
                    path: "M10,6.2 C8.5,5 4.5,4.7 3.2,8.4 C2,11.8 3.8,16.7 6.2,18.4 C7.4,19.2 8.6,18.6 10,18.4 C11.4,18.6 12.6,19.2 13.8,18.4 C15.4,17.2 16.4,15.2 16.9,13.6 C15.2,12.8 14.3,11.4 14.4,9.8 C14.5,8.5 15.2,7.5 16.2,7 C14.8,5.1 12,5.2 10,6.2 Z M10,5.3 C10,3.5 11.4,1.9 13.2,1.7 C13.3,3.5 11.9,5.1 10,5.3 Z"
                }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.text("login.apple")
            textFormat: Text.PlainText
            font: root.labelFont
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: root.labelFont.pixelSize > 0 ? root.labelFont.pixelSize / 2 : 8
            color: root.ink
        }
    }
}
