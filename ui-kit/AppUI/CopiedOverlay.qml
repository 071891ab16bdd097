import QtQuick
import QtQuick.Shapes
import Pinora.DesignSystem
import Pinora.AppUI

// Covers a card to report a copy or work in progress: a mark (a spinner while in
// progress, else the symbol when given, else the paw) above a message of at most three
// lines that shrinks to 75 % before it is cut. Clicks pass through to the card.
Item {
    id: root

    property string text
    property string symbol
    property bool isInProgress: false
    property color tint: Theme.catInk
    property real markWidth: 46
    property font font: AppFont.body
    property real cornerRadius: 20
    property bool reduceMotion: Theme.reduceMotion

    readonly property string mark: isInProgress ? "progress" : symbol.length > 0 ? "symbol" : "paw"

    enabled: false

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: Qt.rgba(Theme.stickerPaper.r, Theme.stickerPaper.g, Theme.stickerPaper.b, 0.82)
    }

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 6

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.markWidth
            height: root.mark === "symbol" ? root.markWidth * 0.55 : root.markWidth
            Accessible.ignored: true

            Shape {
                id: spinner
                anchors.fill: parent
                visible: root.mark === "progress"
                antialiasing: true
                ShapePath {
                    fillColor: "transparent"
                    strokeColor: root.tint
                    strokeWidth: Math.max(2, root.markWidth / 10)
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: spinner.width / 2
                        centerY: spinner.height / 2
                        radiusX: spinner.width / 2 - root.markWidth / 10
                        radiusY: radiusX
                        startAngle: 0
                        sweepAngle: 270
                    }
                }
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                    running: spinner.visible && !root.reduceMotion && presence.shows
                }
                WindowPresence { id: presence }
            }
            SymbolIcon {
                anchors.centerIn: parent
                visible: root.mark === "symbol"
                width: root.markWidth * 0.55
                height: width
                name: root.symbol
                color: root.tint
            }
            PawMark {
                anchors.centerIn: parent
                visible: root.mark === "paw"
                width: root.markWidth
                tint: root.tint
            }
        }

        Text {
            id: message
            objectName: "card.feedback"
            width: parent.width - 20
            height: Math.min(implicitHeight, fullSize.height)
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.text
            textFormat: Text.PlainText
            font: AppFont.weighted(root.font, Font.DemiBold)
            color: root.tint
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            fontSizeMode: Text.VerticalFit
            minimumPointSize: root.font.pointSize * 0.75
        }

        // Three lines at the full size: the height the message may take before it shrinks.
        Text {
            id: fullSize
            visible: false
            text: "X\nX\nX"
            font: message.font
        }
    }
}
