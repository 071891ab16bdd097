import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// Shown when Save finds the edited card deleted elsewhere: keep the text as a new card
// (only for cards whose content can be copied) or let it go.
EditorAlert {
    id: root

    property bool canSaveAsNew: false
    signal saveAsNew()
    signal discard()

    title: L10n.text("editor.deleted.title")
    message: L10n.text(canSaveAsNew ? "editor.deleted.message" : "editor.deleted.messageTitleOnly")

    Button {
        objectName: "editor.deleted.saveAsNew"
        visible: root.canSaveAsNew
        text: L10n.text("editor.deleted.saveAsNew")
        Accessible.name: text
        onClicked: { root.close(); root.saveAsNew() }
    }
    Button {
        objectName: "editor.deleted.discard"
        text: L10n.text("editor.deleted.discard")
        palette.buttonText: "#d7263d"
        Accessible.name: text
        onClicked: { root.close(); root.discard() }
    }
}
