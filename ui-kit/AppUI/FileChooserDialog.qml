import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Window
import Pinora.DesignSystem
import Pinora.AppUI

// A file dialog of the program: the desktop's own file chooser where one answers, Qt's
// otherwise (FileChooser decides). Opened with ask(): when neither chooser can open, it
// says why in the window instead of opening. A save dialog opens on `proposedName` in the
// folder saved into last (the home folder at first).
FileDialog {
    id: root
    // The item the dialog belongs to: it opens in that item's window (wherever the dialog
    // was made), and the message of a chooser that cannot open is shown over it.
    property Item host: null
    parentWindow: host ? host.Window.window : null
    // Qt's own dialog names its button "Open" whatever it is for.
    acceptLabel: fileMode === FileDialog.SaveFile ? L10n.text("common.save") : ""
    // The name a save dialog proposes.
    property string proposedName

    onAccepted: {
        if (fileMode === FileDialog.SaveFile)
            FileChooser.noteSavedIn(currentFolder)
    }

    // Opens the chooser, or the message of why it cannot over `host`.
    function ask() {
        if (fileMode === FileDialog.SaveFile) {
            currentFolder = FileChooser.saveFolder
            selectedFile = FileChooser.proposedFile(proposedName)
        }
        if (FileChooser.canOpen) {
            FileChooser.reportOpening()
            open()
            return
        }
        FileChooser.reportUnavailable()
        if (root.host) {
            const message = unavailable.createObject(root.host)
            message.closed.connect(message.destroy)
            message.open()
        }
        rejected()
    }

    readonly property Component unavailable: Component {
        Dialog {
            objectName: "fileChooser.unavailable"
            anchors.centerIn: parent
            width: 420
            modal: true
            title: L10n.text("fileDialog.unavailable")
            standardButtons: Dialog.Ok
            contentItem: Label {
                text: L10n.format("fileDialog.unavailable.detail %@", [FileChooser.problem])
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }
}
