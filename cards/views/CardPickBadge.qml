import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// A picked card's place in the pick, on a fur-coloured disc.
Item {
    id: root

    property int ordinal: 1

    width: 26
    height: 26

    SoftShadow {
        anchors.fill: parent
        radius: width / 2
        blur: 3
        offsetY: 1
        color: Qt.rgba(0, 0, 0, 0.2)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.catFur
        border.width: 2
        border.color: Theme.stickerPaper
    }
    Text {
        anchors.centerIn: parent
        text: Number(root.ordinal).toLocaleString(Qt.locale(), "f", 0)
        textFormat: Text.PlainText
        font: Qt.font({ family: AppFont.cardText.family, pointSize: AppFont.cardText.pointSize,
                        weight: Font.Bold, features: { "tnum": 1 } })
        color: Theme.onCatFur
    }
}
