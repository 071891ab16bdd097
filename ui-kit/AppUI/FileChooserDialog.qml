import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Window
import Pinora.DesignSystem
import Pinora.AppUI

// A file dialog of the program: the desktop's own file chooser where one answers, Qt's
// otherwise (FileChooser decides). Opened with ask(): when neither chooser can open, it
// says why in the window instead of opening. A save dialog opens on `proposedName` in the
// folder saved into last (the home folder at first). Qt's own dialog neither asks before a
// name that is taken nor saves on Return in its name field: the caller asks with
// askReplace() when it finds the file there, and Return saves as Save does.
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
    // Whether the chooser itself asked before the user took a name that is there: the
    // desktop's does, Qt's own does not.
    readonly property bool askedToReplace: FileChooser.usesDesktopChooser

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
            if (fileMode === FileDialog.SaveFile && !FileChooser.usesDesktopChooser)
                FileChooser.saveOnReturn(parentWindow)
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

    // Asks over `host` whether the file `fileName`, there where the user chose to save, is to
    // be replaced; `replace` runs on Replace alone. Cancel, Escape or a click beside the
    // question leave the file as it is.
    function askReplace(fileName, replace) {
        if (!root.host)
            return
        const question = replaceQuestion.createObject(root.host, { fileName: fileName })
        question.replaceChosen.connect(replace)
        question.closed.connect(() => {
            FileChooser.reportReplaceAnswered(question.replacing)
            question.destroy()
        })
        question.open()
        FileChooser.reportReplaceAsked()
    }

    readonly property Component replaceQuestion: Component {
        Dialog {
            id: question
            objectName: "fileChooser.replace"
            property string fileName
            property bool replacing: false
            signal replaceChosen()
            parent: Overlay.overlay
            anchors.centerIn: parent
            width: Math.min(400, parent ? parent.width - 40 : 400)
            modal: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            title: L10n.format("fileDialog.replace.title %@", [question.fileName])
            // The mark starts on Cancel: a stray Return replaces nothing.
            onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)
            contentItem: Label {
                text: L10n.text("fileDialog.replace.detail")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
            footer: DialogButtonBox {
                AnswerButton {
                    id: cancel
                    objectName: "fileChooser.replace.cancel"
                    text: L10n.text("common.cancel")
                    DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                }
                AnswerButton {
                    objectName: "fileChooser.replace.replace"
                    text: L10n.text("fileDialog.replace")
                    DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                    onClicked: {
                        question.replacing = true
                        question.replaceChosen()
                        question.close()
                    }
                }
            }
        }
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
