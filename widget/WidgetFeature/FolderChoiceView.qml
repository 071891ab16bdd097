import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// A widget's configuration: which folder it shows. "Automatic" follows the folder chosen
// inside the widget; any other choice pins that folder.
Rectangle {
    id: root

    // The choices, "Automatic" first: each with id and name.
    required property var options
    required property string chosenID

    signal chosen(string id)
    signal done()

    implicitWidth: 320
    implicitHeight: 380
    color: Theme.windowBackground

    ButtonGroup { id: group }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Text {
            text: L10n.text("intent.param.folder")
            textFormat: Text.PlainText
            font: Theme.bodyFont
            color: Theme.foreground
        }
        ScrollView {
            width: parent.width
            height: parent.height - 90
            clip: true

            Column {
                width: root.width - 32
                spacing: 2

                Repeater {
                    model: root.options

                    RadioButton {
                        required property var modelData
                        objectName: "widget.folderChoice." + modelData.id
                        width: parent.width
                        text: modelData.name
                        ButtonGroup.group: group
                        checked: modelData.id === root.chosenID
                        onClicked: root.chosen(modelData.id)
                        contentItem: Text {
                            leftPadding: parent.indicator.width + parent.spacing
                            text: parent.text
                            textFormat: Text.PlainText
                            font: Theme.bodyFont
                            color: Theme.foreground
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
        Button {
            objectName: "widget.folderChoice.done"
            anchors.right: parent.right
            text: L10n.text("common.done")
            onClicked: root.done()
        }
    }
}
