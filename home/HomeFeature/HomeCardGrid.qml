import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// The cards of the scope shown, as stickers in a grid that fills the board.
GridView {
    id: root

    readonly property int columns: Math.max(1, Math.floor((width - 24) / 220))

    leftMargin: 16
    rightMargin: 16
    topMargin: 16
    bottomMargin: 16
    cellWidth: Math.floor((width - 32) / columns)
    cellHeight: 150
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        required property string title
        required property string preview
        required property string type
        width: root.cellWidth
        height: root.cellHeight

        StickerCard {
            anchors.fill: parent
            anchors.margins: 8
            cornerRadius: 16
            bandHeight: 40

            Column {
                anchors.fill: parent
                anchors.margins: 14
                spacing: 6
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: title
                    textFormat: Text.PlainText
                    font: AppFont.weighted(AppFont.callout, Font.DemiBold)
                    color: Theme.foreground
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    width: parent.width
                    text: preview
                    textFormat: Text.PlainText
                    font: AppFont.cardText
                    color: Theme.secondaryForeground
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 4
                }
            }
        }
    }
}
