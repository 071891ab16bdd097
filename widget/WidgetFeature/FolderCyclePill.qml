import QtQuick
import Pinora.DesignSystem

// The small widget's folder switcher: one pill naming the current folder; a click moves
// on to the next folder, from the last back to the first.
Rectangle {
    id: root

    required property var timeline

    readonly property var switcher: timeline.switcher

    objectName: "widget.cyclePill"
    implicitHeight: 22
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.16)
    Accessible.role: Accessible.Button
    Accessible.name: (switcher.currentName || "")
                     + (switcher.showsPosition ? " " + switcher.positionLabel : "")
    Accessible.description: switcher.nextLabel || ""
    Accessible.onPressAction: root.timeline.switchFolder(root.switcher.nextID)

    Row {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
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
            width: parent.width - 16 - 4 - (position.visible ? position.implicitWidth + 4 : 0) - 12
            text: root.switcher.currentName || ""
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
        Text {
            id: position
            visible: root.switcher.showsPosition === true
            anchors.verticalCenter: parent.verticalCenter
            text: root.switcher.positionText || ""
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Qt.rgba(1, 1, 1, 0.6)
            Accessible.ignored: true
        }
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 9
            name: "chevron.right"
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.timeline.switchFolder(root.switcher.nextID)
    }
}
