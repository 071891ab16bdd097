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
        anchors.fill: parent
        anchors.margins: 8
        text: root.label
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: "monospace"
        font.weight: Font.Medium
        font.pointSize: root.font.pointSize
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: Math.ceil(root.font.pointSize * 0.7)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
        elide: Text.ElideRight
        color: root.labelIsWhite ? "white" : "black"
    }
}
