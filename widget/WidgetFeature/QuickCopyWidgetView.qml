import QtQuick
import Pinora.DesignSystem

// One placed widget: the header line (the folder's name or its switcher, with the tap
// hint where there is room) above the grid of cards, or the sleeping cat when there is
// nothing to show.
Item {
    id: root

    required property var timeline

    readonly property bool small: timeline.family === "small"
    // Rounded where something shows behind the corners (the gallery).
    property real cornerRadius: 18

    implicitWidth: 170
    implicitHeight: 170

    CatBoardBackground {
        anchors.fill: parent
        radius: root.cornerRadius
    }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 6

        Item {
            id: headerLine
            visible: root.timeline.header !== "none"
            width: parent.width
            height: visible ? 22 : 0

            readonly property Item header: root.timeline.header === "folderName" ? folderHeader
                                            : root.timeline.header === "cyclePill" ? cyclePill
                                            : root.timeline.header === "tabBar" ? tabBar : null

            FolderHeader {
                id: folderHeader
                visible: root.timeline.header === "folderName"
                anchors.verticalCenter: parent.verticalCenter
                folderName: root.timeline.folderName
                availableWidth: headerLine.width
            }
            FolderCyclePill {
                id: cyclePill
                visible: root.timeline.header === "cyclePill"
                width: headerLine.width
                anchors.verticalCenter: parent.verticalCenter
                timeline: root.timeline
            }
            FolderTabBar {
                id: tabBar
                visible: root.timeline.header === "tabBar"
                width: headerLine.width
                anchors.verticalCenter: parent.verticalCenter
                timeline: root.timeline
            }
            Row {
                id: tapHint
                objectName: "widget.tapHint"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                visible: root.timeline.offersTapHint && headerLine.header !== null
                         && !(headerLine.header === tabBar && tabBar.stepper)
                         && headerLine.header.implicitWidth + 4 + implicitWidth <= headerLine.width

                PawMark {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    tint: Qt.rgba(1, 1, 1, 0.75)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.text("widget.tapHint")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Qt.rgba(1, 1, 1, 0.75)
                }
            }
        }

        CardGridView {
            visible: root.timeline.visibleCardCount > 0
            width: parent.width
            height: parent.height - (headerLine.visible ? headerLine.height + content.spacing : 0)
            timeline: root.timeline
        }

        Item {
            visible: root.timeline.visibleCardCount === 0
            width: parent.width
            height: parent.height - (headerLine.visible ? headerLine.height + content.spacing : 0)

            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 4

                CatEmptyIllustration {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: root.small ? 74 : 96
                }
                Text {
                    objectName: "widget.emptyText"
                    width: parent.width
                    text: L10n.text(root.timeline.readFailed ? "widget.readFailed" : "widget.empty")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
            }
        }
    }
}
