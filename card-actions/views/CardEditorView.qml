import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.CardActions

// The editor sheet: a bar with Cancel, the sheet's title and Save; the title field; the
// content editor, or what a title-only card shows instead; and the alerts of a failed
// save. A stored card can be shared from the bar as from its card menu. Everything it decides comes from its CardEditorSheet; the window presenting it
// closes it on the sheet's closeRequested. Escape cancels, Ctrl+Return saves.
FocusScope {
    id: root
    objectName: "editor"

    required property CardEditorSheet sheet
    readonly property QtObject editor: sheet.editor
    readonly property bool alertShown: failedAlert.visible || tooLargeAlert.visible
                                       || deletedAlert.visible || shareAlert.visible
                                       || readFailedAlert.visible

    implicitWidth: 520
    implicitHeight: 380

    // The controls follow the program's appearance, not the desktop style's palette.
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.base: Theme.textBackground
    palette.text: Theme.foreground
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground

    // Whether the sheet sits in a window, noted a turn of the event loop after it came there:
    // an alert opened in that same turn may not find the window yet.
    property bool inWindow: false
    function noteWindow() { inWindow = Window.window !== null }
    Window.onWindowChanged: Qt.callLater(noteWindow)

    Component.onCompleted: {
        Qt.callLater(noteWindow)
        sheet.prepare()
        takeFocus()
    }

    // A new card's keyboard goes to the content editor, a stored card's to its first field,
    // the title. The presenting window calls this again once the sheet is open, since a
    // closing menu hands the focus back behind it.
    function takeFocus() {
        if (editor.isNew && contentLoader.item)
            contentLoader.item.textArea.forceActiveFocus()
        else
            titleField.forceActiveFocus()
    }

    Keys.onEscapePressed: if (!alertShown) sheet.discard()
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: root.visible && !root.alertShown && root.sheet.canSave
        onActivated: root.sheet.save()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    // The bar: Cancel in the cancellation slot, Save in the confirmation slot.
    Item {
        id: bar
        width: parent.width
        height: 52

        Button {
            objectName: "editor.cancel"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.text("common.cancel")
            flat: true
            Accessible.name: text
            onClicked: root.sheet.discard()
        }
        Text {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 240)
            text: root.sheet.sheetTitle
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.body, Font.DemiBold)
            color: Theme.foreground
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        Button {
            id: saveButton
            objectName: "editor.save"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.text("common.save")
            highlighted: true
            enabled: root.sheet.canSave
            Accessible.name: text
            onClicked: root.sheet.save()
        }
        ToolButton {
            id: shareButton
            objectName: "editor.share"
            anchors.right: saveButton.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.editor.isNew
            enabled: root.sheet.canShare
            display: AbstractButton.IconOnly
            Accessible.name: L10n.text("common.share")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: L10n.text("common.share")
            contentItem: SymbolIcon {
                name: "square.and.arrow.up"
                color: Theme.foreground
                opacity: shareButton.enabled ? 1 : 0.4
                implicitWidth: 17
                implicitHeight: 17
            }
            onClicked: shareMenu.popup(shareButton, 0, shareButton.height)
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.1)
        }
    }

    Flickable {
        id: form
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: sections.implicitHeight + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sections
            x: 20
            y: 20
            width: form.width - 40
            spacing: 6

            SectionHeader { text: L10n.text("editor.section.title") }
            FormGroup {
                TextField {
                    id: titleField
                    objectName: "editor.titleField"
                    width: parent.width
                    text: root.editor.title
                    placeholderText: L10n.text("editor.title.placeholder")
                    // Set on the field, not through the palette group: the palette's
                    // placeholder role is a revisioned property that the QML engine now and
                    // then rejected under load ("not available due to component versioning"),
                    // and the whole home view failed to load with it.
                    placeholderTextColor: Theme.secondaryForeground
                    font: AppFont.body
                    color: Theme.foreground
                    background: null
                    Accessible.name: L10n.text("editor.section.title")
                    onTextEdited: root.editor.title = text
                }
            }

            Item { width: 1; height: 14 }

            SectionHeader { text: L10n.text("editor.section.content") }
            FormGroup {
                // Made only while the card's text is edited here: a text editor lays out
                // all of its text, even hidden.
                Loader {
                    id: contentLoader
                    active: root.sheet.contentArea === CardEditorSheet.TextEditor
                    visible: active
                    width: parent.width
                    height: active ? Math.max(140, form.height - 170) : 0
                    sourceComponent: ScrollView {
                        property alias textArea: contentEditor
                        TextArea {
                            id: contentEditor
                            objectName: "editor.content"
                            text: root.editor.content
                            font: AppFont.body
                            color: Theme.foreground
                            wrapMode: TextEdit.Wrap
                            background: null
                            Accessible.name: L10n.text("editor.section.content")
                            onTextChanged: if (text !== root.editor.content) root.editor.content = text
                        }
                    }
                }
                // While the card's text is read; a spinner only when that takes a while.
                Item {
                    objectName: "editor.opening"
                    visible: root.sheet.contentArea === CardEditorSheet.Opening
                    width: parent.width
                    height: visible ? 140 : 0
                    BusySpinner {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        busy: slowOpening.elapsed
                    }
                    Timer {
                        id: slowOpening
                        property bool elapsed: false
                        interval: 300
                        running: parent.visible
                        onTriggered: elapsed = true
                    }
                }
                TitleOnlyContent {
                    visible: root.sheet.contentArea !== CardEditorSheet.TextEditor
                             && root.sheet.contentArea !== CardEditorSheet.Opening
                    width: parent.width
                    sheet: root.sheet
                }
            }
        }
    }

    EditorAlert {
        id: failedAlert
        objectName: "editor.saveFailedAlert"
        title: L10n.text("common.saveFailed")
        visible: root.editor.saveFailed
        onClosed: root.editor.saveFailed = false
        Button {
            text: L10n.text("common.ok")
            onClicked: failedAlert.close()
        }
    }
    EditorAlert {
        id: tooLargeAlert
        objectName: "editor.contentTooLargeAlert"
        title: L10n.text("toast.contentTooBig")
        visible: root.editor.contentTooLarge
        onClosed: root.editor.contentTooLarge = false
        Button {
            text: L10n.text("common.ok")
            onClicked: tooLargeAlert.close()
        }
    }
    EditorAlert {
        id: readFailedAlert
        objectName: "editor.readFailedAlert"
        title: L10n.text("widget.readFailed")
        // A read that fails at once fails while the sheet is still being made, before it
        // has a window for the alert to open in.
        visible: root.editor.readFailed && root.inWindow
        onClosed: root.editor.readFailed = false
        Button {
            text: L10n.text("common.ok")
            onClicked: readFailedAlert.close()
        }
    }
    DeletedCardAlert {
        id: deletedAlert
        objectName: "editor.deletedAlert"
        // A card already gone when the sheet opens is found while the sheet is being made,
        // before it has a window for the alert to open in.
        visible: root.editor.cardDeletedElsewhere && root.inWindow
        canSaveAsNew: root.editor.canSaveAsNew
        onClosed: root.editor.cardDeletedElsewhere = false
        onSaveAsNew: root.sheet.saveAsNew()
        onDiscard: root.sheet.discard()
    }

    Menu {
        id: shareMenu
        objectName: "editor.shareMenu"
        MenuItem {
            objectName: "editor.share.export"
            text: L10n.text("share.export")
            onTriggered: root.sheet.share("export")
        }
        MenuItem {
            objectName: "editor.share.open"
            text: L10n.text("share.openWithDefault")
            onTriggered: root.sheet.share("open")
        }
        MenuItem {
            objectName: "editor.share.showInFolder"
            text: L10n.text("share.showInFolder")
            onTriggered: root.sheet.share("showInFolder")
        }
        MenuItem {
            objectName: "editor.share.copyFile"
            text: L10n.text("share.copyFile")
            onTriggered: root.sheet.share("copyFile")
        }
    }
    Connections {
        target: root.sheet
        function onExportReady(shareFile, suggestedName) {
            exportPlace.shareFile = shareFile
            exportPlace.proposedName = suggestedName
            exportPlace.ask()
        }
        function onExportWouldReplace(shareFile, destination, folder, fileName) {
            exportPlace.askReplace(fileName, () => root.sheet.exportShare(shareFile, destination, folder, true))
        }
    }
    FileChooserDialog {
        id: exportPlace
        objectName: "editor.exportPlace"
        host: root
        property string shareFile
        fileMode: FileDialog.SaveFile
        onAccepted: root.sheet.exportShare(shareFile, selectedFile, currentFolder, askedToReplace)
    }
    EditorAlert {
        id: shareAlert
        objectName: "editor.shareProblemAlert"
        title: root.sheet.shareProblem.length > 0 ? L10n.text(root.sheet.shareProblem) : ""
        visible: root.sheet.shareProblem.length > 0
        onClosed: root.sheet.shareProblem = ""
        Button {
            text: L10n.text("common.ok")
            onClicked: shareAlert.close()
        }
    }

    component SectionHeader: Text {
        leftPadding: 12
        bottomPadding: 2
        text: ""
        textFormat: Text.PlainText
        font: AppFont.caption
        color: Theme.secondaryForeground
    }

    // A grouped section's rounded background.
    component FormGroup: Rectangle {
        default property alias content: inner.data
        width: parent.width
        height: inner.implicitHeight + 20
        radius: 10
        color: Theme.textBackground
        border.width: 1
        border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.08)
        Column {
            id: inner
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 8
        }
    }
}
