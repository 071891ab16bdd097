import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// The main window's own menus: new cards, paste and sync in File, and the Folders menu
// with the user's shortcuts. Paste and folder moves act on the tray panel while it has the
// keyboard; everything else goes to the home screen, only while the window shows it.
MenuBar {
    id: root
    required property var commands
    readonly property bool home: commands.isHomeReachable
    readonly property var targets: home ? commands.actions.switchTargets : []

    function sequenceOf(command) {
        return commands.shortcutsRevision >= 0 ? commands.sequenceFor(command) : ""
    }

    Menu {
        title: L10n.text("menu.file")
        onAboutToShow: root.commands.refresh()
        Action {
            text: L10n.text("command.newTextCard")
            enabled: root.home
            shortcut: root.sequenceOf("newTextCard")
            onTriggered: root.commands.trigger("newTextCard", 0)
        }
        Action {
            text: L10n.text("command.newImageCard")
            enabled: root.home
            shortcut: root.sequenceOf("newImageCard")
            onTriggered: root.commands.trigger("newImageCard", 0)
        }
        MenuSeparator {}
        Action {
            text: L10n.text("add.paste")
            shortcut: root.sequenceOf("pasteClipboard")
            onTriggered: root.commands.trigger("pasteClipboard", 0)
        }
        MenuSeparator {}
        // The way in on a desktop without a tray; the hot key itself belongs to the desktop.
        MenuItem {
            text: L10n.text("shortcuts.action.menuBarPanel")
            onTriggered: root.commands.openPanel()
        }
        MenuSeparator {}
        Action {
            text: L10n.text("command.sync")
            enabled: root.home
            shortcut: root.sequenceOf("sync")
            onTriggered: root.commands.trigger("sync", 0)
        }
        MenuSeparator {}
        Action {
            text: L10n.text("update.check.command")
            onTriggered: root.commands.checkForUpdates()
        }
    }

    Menu {
        id: folders
        title: L10n.text("folders.section")
        onAboutToShow: root.commands.refresh()
        Action {
            text: L10n.text("shortcuts.action.previousFolder")
            shortcut: root.sequenceOf("previousFolder")
            onTriggered: root.commands.trigger("previousFolder", 0)
        }
        Action {
            text: L10n.text("shortcuts.action.nextFolder")
            shortcut: root.sequenceOf("nextFolder")
            onTriggered: root.commands.trigger("nextFolder", 0)
        }
        MenuSeparator {}
        Instantiator {
            model: root.targets
            delegate: MenuItem {
                required property var modelData
                required property int index
                // Folder names are the user's: "&" is a character, not a mnemonic.
                text: modelData.name.replace(/&/g, "&&")
                checkable: true
                checked: modelData.id === root.commands.actions.selectedTargetID
                action: Action {
                    shortcut: index < 9 && root.commands.folderSlotPrefix.length > 0
                              ? root.commands.folderSlotPrefix + (index + 1) : ""
                    onTriggered: root.commands.trigger("selectFolder", index + 1)
                }
            }
            onObjectAdded: (index, object) => folders.insertItem(3 + index, object)
            onObjectRemoved: (index, object) => folders.removeItem(object)
        }
        MenuSeparator {}
        Action {
            text: L10n.text("folders.manage")
            enabled: root.home
            shortcut: root.sequenceOf("manageFolders")
            onTriggered: root.commands.trigger("manageFolders", 0)
        }
    }
}
