import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// The cards that match the search, grouped by folder; an empty result says so.
ListView {
    id: root

    required property var groups
    property bool searching: false

    model: root.groups
    clip: true
    spacing: 4
    topMargin: 16
    bottomMargin: 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    delegate: Column {
        required property var modelData
        x: 24
        width: root.width - 48
        spacing: 6

        Text {
            width: parent.width
            text: modelData.folderName
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.callout, Font.DemiBold)
            color: "white"
            topPadding: 10
        }
        Repeater {
            model: modelData.cards
            StickerCard {
                required property var modelData
                width: parent.width
                height: 56
                cornerRadius: 12
                bandHeight: 20
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: Text.AlignVCenter
                    text: modelData.title.length > 0 ? modelData.title : modelData.preview
                    textFormat: Text.PlainText
                    font: AppFont.cardText
                    color: Theme.foreground
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    CatEmptyState {
        anchors.fill: parent
        visible: root.count === 0 && !root.searching
        title: "search.empty.title"
        message: "search.empty.detail"
    }
}
