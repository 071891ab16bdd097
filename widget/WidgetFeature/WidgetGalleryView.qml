import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// "Add Widget": the three sizes, each showing the sample cards, and a button that places
// one on the desktop. Nothing here reads the user's cards.
Rectangle {
    id: root

    // The sample timelines of the small, medium and large widgets, in that order.
    required property var previews

    signal addRequested(string family)

    implicitWidth: 980
    implicitHeight: 560
    color: Theme.windowBackground

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Text {
            text: L10n.text("widget.displayName")
            textFormat: Text.PlainText
            font: Theme.title2Font
            color: Theme.foreground
        }
        Text {
            text: L10n.text("widget.description")
            textFormat: Text.PlainText
            font: Theme.bodyFont
            color: Theme.secondaryForeground
        }
        Row {
            spacing: 20

            Repeater {
                model: root.previews

                Column {
                    id: choice
                    required property var modelData
                    readonly property var sizes: ({ "small": [170, 170], "medium": [364, 170],
                                                    "large": [364, 382] })

                    spacing: 10

                    Item {
                        width: choice.sizes[choice.modelData.family][0]
                        height: 382

                        QuickCopyWidgetView {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: choice.sizes[choice.modelData.family][1]
                            timeline: choice.modelData
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: L10n.text("widget.gallery." + choice.modelData.family)
                        textFormat: Text.PlainText
                        font: Theme.bodyFont
                        color: Theme.foreground
                    }
                    Button {
                        objectName: "widget.gallery.add." + choice.modelData.family
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: L10n.text("widget.gallery.add")
                        Accessible.name: L10n.text("widget.gallery.add") + " "
                                         + L10n.text("widget.gallery." + choice.modelData.family)
                        onClicked: root.addRequested(choice.modelData.family)
                    }
                }
            }
        }
    }
}
