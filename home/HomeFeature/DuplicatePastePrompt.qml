import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.HomeFeature

// The question a paste asks when the folder already holds what is pasted: shown while the
// paste flow has it, over the home view.
Dialog {
    id: root
    required property HomeScreen screen

    objectName: "paste.duplicate"
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }
    anchors.centerIn: parent
    // A width of its own: the style's, taken from the title, the buttons and the
    // wrapped message, depends on itself.
    implicitWidth: Math.min(408, parent.width - 48)
    modal: true
    visible: root.screen.pasteFlow !== null && root.screen.pasteFlow.hasPrompt
    title: Strings.text("paste.duplicate.title")
    closePolicy: Popup.CloseOnEscape
    Label {
        width: root.availableWidth
        text: root.screen.pasteFlow ? root.screen.pasteFlow.promptMessage : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }
    footer: DialogButtonBox {
        Button {
            objectName: "paste.duplicate.add"
            text: Strings.text("paste.duplicate.add")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "paste.duplicate.cancel"
            text: Strings.text("common.cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
    onAccepted: root.screen.confirmDuplicate()
    onClosed: root.screen.dismissDuplicate()
}
