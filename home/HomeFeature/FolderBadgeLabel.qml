import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The folder menu's label: the scope's symbol, two spaces and its name on one line, cut
// at the end past 200 points; "Choose a folder" when nothing is chosen.
Row {
    id: root

    property string iconName: "folder"
    property bool hasName: false
    property string name
    property color color: Theme.foreground

    spacing: 8

    SymbolIcon {
        name: root.iconName
        color: root.color
        width: 16
        height: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, 200 - 24)
        text: root.hasName ? root.name : Strings.text("folders.choose")
        textFormat: Text.PlainText
        font: AppFont.headline
        color: root.color
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
