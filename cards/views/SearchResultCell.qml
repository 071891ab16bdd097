import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// A found card as a paper sticker: its title and the start of its text. Stands in for
// the card grid's own cell wherever that is not given.
StickerCard {
    id: root

    property var card: ({})
    signal activated(string cardID)

    implicitHeight: 132
    isHighlighted: tap.containsMouse

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 6

        Text {
            width: parent.width
            text: root.card.title ? root.card.title : (root.card.preview || "")
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.cardText, Font.DemiBold)
            color: Theme.foreground
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            visible: !!root.card.title
            text: root.card.preview || ""
            textFormat: Text.PlainText
            font: AppFont.caption
            color: Theme.secondaryForeground
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3
        }
    }

    MouseArea {
        id: tap
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.activated(root.card.cardID)
    }
}
