import QtQuick
import QtQuick.Controls

// A tool tip whose text is laid out as plain text: the controls' own tip guesses markup,
// and what it shows here may carry a server's message.
ToolTip {
    id: control
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        wrapMode: Text.Wrap
        color: control.palette.toolTipText
    }
}
