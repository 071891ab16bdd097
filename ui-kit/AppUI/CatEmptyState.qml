import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// An empty list's mascot with a title and a message (keys of the string table): in the
// vertical centre when it fits, scrolling when it does not. Only the texts are read out.
Flickable {
    id: root

    property string title
    property string message
    property bool isAsleep: false
    property bool reduceMotion: Theme.reduceMotion

    contentWidth: width
    // At least the visible height, so short content sits in the vertical centre.
    contentHeight: Math.max(height, content.implicitHeight + 64)
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollIndicator.vertical: ScrollIndicator {}

    Item {
        width: root.width
        height: root.contentHeight

        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 18

            Loader {
                anchors.horizontalCenter: parent.horizontalCenter
                sourceComponent: root.isAsleep ? asleep : awake
            }

            Column {
                width: Math.min(300, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6

                Text {
                    width: parent.width
                    text: L10n.text(root.title)
                    textFormat: Text.PlainText
                    font: AppFont.weighted(AppFont.title2, Font.DemiBold)
                    color: "white"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    text: L10n.text(root.message)
                    textFormat: Text.PlainText
                    font: AppFont.subtitle
                    color: "white"
                    opacity: 0.82
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Component {
        id: asleep
        CatEmptyIllustration { width: 171 }
    }
    Component {
        id: awake
        Item {
            width: 132
            height: 120
            SoftShadow {
                x: 20
                y: 30
                width: 92
                height: 84
                radius: 40
                blur: 10
                offsetY: 6
                color: Qt.rgba(0, 0, 0, 0.22)
            }
            CatSticker {
                anchors.fill: parent
                reduceMotion: root.reduceMotion
                viewport: root
            }
        }
    }
}
