import QtQuick
import Pinora.DesignSystem

// The name of the folder on show, when the widget has nothing to switch between.
Row {
    id: root

    required property string folderName
    // The room of the header line; a longer name is cut short at its end.
    property real availableWidth: 1000

    spacing: 4

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        name: "folder.fill"
        color: Qt.rgba(1, 1, 1, 0.75)
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, Math.max(0, root.availableWidth - 16))
        text: root.folderName
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Qt.rgba(1, 1, 1, 0.9)
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
