import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// A colour card's swatch, in the grid and in the tray panel alike: the colour filling the
// frame it is given, a hairline border inside its edge, and the colour's code centred on
// it on one line, in black or white, whichever reads better on the colour as it looks on
// the card. A long code shrinks to 0.7 of the font before it is cut.
Rectangle {
    id: root

    // The code as shown: "#AABBCC" for a code that parses, else as the user wrote it.
    property string label
    // Whether the label reads better in white than in black on this colour.
    property bool labelIsWhite: false
    property font font: AppFont.cardText
    property real cornerRadius: 12

    radius: cornerRadius
    antialiasing: true
    border.width: 0.5
    border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.18)

    Text {
        objectName: "swatchLabel"
        // Inside 8 points of padding. A code too long for it shrinks as a whole, down to 0.7
        // of the font, then it is cut: the text's own fitting steps in whole points and stops
        // short of 0.7 at the card's sizes.
        readonly property real room: Math.max(0, root.width - 16)
        readonly property real fit: implicitWidth > 0
                                    ? Math.max(0.7, Math.min(1, room / implicitWidth)) : 1
        anchors.centerIn: parent
        width: room / fit
        height: Math.max(0, root.height - 16) / fit
        scale: fit
        text: root.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: "monospace"
        font.weight: Font.Medium
        font.pointSize: root.font.pointSize
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
        color: root.labelIsWhite ? "white" : "black"
    }
}
