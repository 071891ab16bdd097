import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards

// The card menu, for the options button and the secondary click alike, built afresh from
// the card each time it opens. It owns the confirmations of deleting and converting a card
// and the place-picker of an export.
MadeEntriesMenu {
    id: root
    // In the theme's colours whatever window it opens in, and as the appearance changes: a
    // popup does not take the palette of the item it opens from.
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.base: Theme.textBackground
    palette.text: Theme.foreground
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground

    required property CardGrid grid
    // The view the menu serves, which outlives every cell: popup() makes the cell it opens
    // over the menu's parent, and a cell is destroyed once its card leaves the grid. The
    // questions and the place-picker hang on the view, never on the menu's parent.
    required property Item host
    property var cardID
    // What the menu makes for the card it shows is destroyed when it closes. Each entry holds
    // its facts in typed properties, never in a `var` the engine could collect under it.
    readonly property color destructiveTint: "#FF3B30"

    signal edit(var cardID)

    // The items that open the move, copy and share submenus carry their symbols too.
    delegate: MenuItem {
        icon.source: subMenu && subMenu.iconSource !== undefined ? subMenu.iconSource : ""
        icon.color: palette.windowText
    }

    function openFor(cell, id, at) {
        cardID = id
        rebuild()
        if (count === 0)
            return
        if (at.x < 0)
            popup(cell, cell.width - 42, 36)
        else
            popup(cell, at.x, at.y)
    }

    // Menus read "&" as the mark of a mnemonic; a user's folder name is shown as written.
    function literal(text) {
        return text.replace(/&/g, "&&")
    }

    // An entry let go of lives on with its bindings until its deletion, while the engine no
    // longer keeps what it holds: the entries go as the menu closes, so that none is still
    // waiting when the next opening changes the menu's palette.
    onClosed: {
        release()
        grid.noteMenuShown(false)
    }
    onOpened: grid.noteMenuShown(true)

    function rebuild() {
        release()
        for (const entry of grid.menuEntries(cardID)) {
            const facts = {
                command: entry.action,
                label: literal(entry.title),
                symbolSource: entry.symbolSource,
                objectName: entry.objectName,
                enabled: entry.enabled
            }
            if (entry.divider) {
                addItem(make(divider, {}))
            } else if (entry.action === "moveTo" || entry.action === "copyTo") {
                facts.targets = grid.folderTargets(cardID)
                addMenu(make(folderMenu, facts))
            } else if (entry.action === "share") {
                addMenu(make(shareMenu, facts))
            } else {
                facts.destructive = entry.destructive
                addItem(make(action, facts))
            }
        }
    }

    // The same question as the menu's Delete, for a card asked for by the keyboard.
    function askToDelete(id) {
        confirmDelete.ask(id)
    }

    function run(action) {
        if (action === "edit")
            root.edit(cardID)
        else if (action === "delete")
            askToDelete(cardID)
        else if (action === "convertToPlainText")
            confirmConversion.ask(cardID)
        else
            grid.perform(cardID, action)
    }

    Component {
        id: divider
        MenuSeparator {}
    }

    Component {
        id: action
        PlainMenuItem {
            // Never checked: without the style's check mark, whose bindings would read an
            // entry taken apart with the menu once the menu's colours changed.
            indicator: null
            property string command
            property string label
            property string symbolSource
            property bool destructive
            text: label
            icon.source: symbolSource
            // Symbols in the colour of the menu's text, whatever the palette.
            icon.color: destructive ? root.destructiveTint : root.palette.windowText
            palette.windowText: destructive ? root.destructiveTint : root.palette.windowText
            onTriggered: root.run(command)
        }
    }

    Component {
        id: folderMenu
        Menu {
            id: folders
            property string command
            property string label
            property string symbolSource
            property var targets: []
            readonly property string iconSource: symbolSource
            title: label

            MenuItem {
                objectName: "card.folderTargets.empty"
                visible: folders.targets.length === 0
                height: visible ? implicitHeight : 0
                enabled: false
                text: L10n.text("card.folderTargets.empty")
            }
            Repeater {
                model: folders.targets
                delegate: PlainMenuItem {
                    indicator: null
                    required property var modelData
                    text: root.literal(modelData.name)
                    icon.source: "qrc:/qt/qml/Pinora/DesignSystem/icons/folder-fill.svg"
                    icon.color: palette.windowText
                    onTriggered: {
                        if (folders.command === "moveTo")
                            root.grid.moveTo(root.cardID, modelData.id)
                        else
                            root.grid.copyTo(root.cardID, modelData.id)
                    }
                }
            }
        }
    }

    Component {
        id: shareMenu
        Menu {
            property string command
            property string label
            property string symbolSource
            readonly property string iconSource: symbolSource
            title: label

            MenuItem {
                objectName: "card.share.export"
                text: L10n.text("share.export")
                onTriggered: root.grid.share(root.cardID, "export")
            }
            MenuItem {
                objectName: "card.share.open"
                text: L10n.text("share.openWithDefault")
                onTriggered: root.grid.share(root.cardID, "open")
            }
            MenuItem {
                objectName: "card.share.showInFolder"
                text: L10n.text("share.showInFolder")
                onTriggered: root.grid.share(root.cardID, "showInFolder")
            }
            MenuItem {
                objectName: "card.share.copyFile"
                text: L10n.text("share.copyFile")
                onTriggered: root.grid.share(root.cardID, "copyFile")
            }
        }
    }

    Connections {
        target: root.grid
        function onExportReady(shareFile, suggestedName) {
            exportPlace.shareFile = shareFile
            exportPlace.proposedName = suggestedName
            exportPlace.ask()
        }
        function onExportWouldReplace(shareFile, destination, folder, fileName) {
            exportPlace.askReplace(fileName, () => root.grid.exportShare(shareFile, destination, folder, true))
        }
    }

    FileChooserDialog {
        id: exportPlace
        objectName: "card.exportPlace"
        host: root.host
        property string shareFile
        fileMode: FileDialog.SaveFile
        onAccepted: root.grid.exportShare(shareFile, selectedFile, currentFolder, askedToReplace)
    }

    // The questions outlive the menu, which closes as they open: they sit in the overlay of
    // the view's window, not in the menu.
    CardConfirmation {
        id: confirmDelete
        parent: root.host.Overlay.overlay
        objectName: "card.delete.confirm"
        title: L10n.text("card.delete.confirm")
        actionText: L10n.text("common.delete")
        onConfirmed: id => root.grid.deleteCard(id)
    }

    CardConfirmation {
        id: confirmConversion
        parent: root.host.Overlay.overlay
        objectName: "card.convertToPlainText.confirm"
        title: L10n.text("card.convertToPlainText.confirm")
        message: L10n.text("card.convertToPlainText.message")
        actionText: L10n.text("card.convertToPlainText.action")
        onConfirmed: id => root.grid.convertToPlainText(id)
    }
}
