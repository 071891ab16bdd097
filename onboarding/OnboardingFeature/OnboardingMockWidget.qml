import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// A small picture of the desktop widget: two folder tabs, the tap hint and four cards.
Rectangle {
    id: root
    height: width / 2.12
    radius: 18
    clip: true
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.boardTop }
        GradientStop { position: 1; color: Theme.boardBottom }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 5

        Row {
            spacing: 6
            Repeater {
                model: ["folder.starter.favorites", "folder.starter.aiPrompts"]
                Rectangle {
                    required property string modelData
                    required property int index
                    width: tab.implicitWidth + 12
                    height: tab.implicitHeight + 5
                    radius: height / 2
                    color: index === 0 ? Theme.catFur : Qt.rgba(1, 1, 1, 0.16)
                    Text {
                        id: tab
                        anchors.centerIn: parent
                        text: L10n.text(parent.modelData)
                        textFormat: Text.PlainText
                        font.pixelSize: 8
                        font.bold: parent.index === 0
                        color: parent.index === 0 ? Theme.onCatFur : Qt.rgba(1, 1, 1, 0.9)
                    }
                }
            }
        }
        Grid {
            columns: 2
            spacing: 5
            Repeater {
                model: [["onboarding.mock.promptTitle", "onboarding.mock.promptBody"],
                        ["onboarding.mock.replyTitle", "onboarding.mock.replyBody"],
                        ["onboarding.mock.brandColor", "#2ACCFF"],
                        ["", ""]]
                Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    width: (root.width - 16 - 5) / 2
                    height: (root.height - 16 - 5 - 18) / 2
                    radius: 7
                    color: "#172A36"
                    border.width: 0.75
                    border.color: index === 3 ? Qt.rgba(1, 0.58, 0, 0.4) : Qt.rgba(0.16, 0.8, 1, 0.4)
                    clip: true
                    Rectangle {
                        visible: card.index === 2
                        width: 26; height: parent.height
                        radius: 7
                        color: Theme.catFur
                    }
                    Rectangle {
                        visible: card.index === 3
                        anchors.fill: parent
                        anchors.margins: 3
                        radius: 5
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#2F628C" }
                            GradientStop { position: 1; color: "#8CC2DE" }
                        }
                    }
                    Column {
                        visible: card.index !== 3
                        x: card.index === 2 ? 31 : 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - 6
                        spacing: 1
                        Text { width: parent.width; elide: Text.ElideRight; font.pixelSize: 8
                               font.weight: Font.Medium; color: "white"
                               textFormat: Text.PlainText; text: card.modelData[0] === "" ? "" : L10n.text(card.modelData[0]) }
                        Text { width: parent.width; elide: Text.ElideRight; font.pixelSize: 7
                               color: Qt.rgba(1, 1, 1, 0.6); textFormat: Text.PlainText
                               // The colour's code is shown as it stands in every language.
                               text: card.index === 2 || card.modelData[1] === "" ? card.modelData[1]
                                                                  : L10n.text(card.modelData[1]) }
                    }
                }
            }
        }
    }
}
