import QtQuick
import Pinora.DesignSystem

// The folder switcher of the medium and large widgets: a row of tabs up to four folders,
// a stepper from five. Each button asks the timeline to switch; what shows as current
// comes from the next entry.
Item {
    id: root

    required property var timeline

    readonly property var tabs: timeline.tabs
    readonly property var switcher: timeline.switcher
    readonly property bool stepper: switcher.stepper === true

    implicitHeight: 22
    implicitWidth: stepper ? 160 : tabRow.implicitWidth

    Row {
        id: tabRow
        visible: !root.stepper
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Repeater {
            model: root.stepper ? [] : root.tabs

            Rectangle {
                id: tab
                required property var modelData

                readonly property bool selected: modelData.selected

                objectName: "widget.tab." + modelData.id
                width: label.implicitWidth + 16
                height: 20
                radius: height / 2
                color: selected ? Theme.catFur : Qt.rgba(1, 1, 1, 0.16)
                Accessible.role: Accessible.Button
                Accessible.name: modelData.name
                Accessible.selected: selected
                Accessible.onPressAction: root.timeline.switchFolder(modelData.id)

                Text {
                    id: label
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 110)
                    text: tab.modelData.name
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: tab.selected ? Font.Bold : Font.Medium
                    color: tab.selected ? Theme.onCatFur : Qt.rgba(1, 1, 1, 0.9)
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 8
                    elide: Text.ElideRight
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: root.timeline.switchFolder(tab.modelData.id)
                }
            }
        }
    }

    Item {
        visible: root.stepper
        anchors.fill: parent

        ChevronButton {
            id: previous
            objectName: "widget.previousFolder"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            backward: true
            accessibleName: root.switcher.previousLabel || ""
            onClicked: root.timeline.switchFolder(root.switcher.previousID)
        }
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - previous.width - next.width - 12)
            spacing: 4
            Accessible.role: Accessible.StaticText
            Accessible.name: (root.switcher.currentName || "") + " " + (root.switcher.positionLabel || "")

            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: "folder.fill"
                color: Qt.rgba(1, 1, 1, 0.75)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 120)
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
                anchors.verticalCenter: parent.verticalCenter
                text: root.switcher.positionText || ""
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Qt.rgba(1, 1, 1, 0.6)
                Accessible.ignored: true
            }
        }
        ChevronButton {
            id: next
            objectName: "widget.nextFolder"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            accessibleName: root.switcher.nextLabel || ""
            onClicked: root.timeline.switchFolder(root.switcher.nextID)
        }
    }
}
