import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.MenuBar

// The main window's own menus: new cards, paste and sync in File, and the Folders menu
// with the user's shortcuts. Paste and folder moves act on the tray panel while it has the
// keyboard; everything else goes to the home screen, only while the window shows it.
MenuBar {
    id: root
    required property var commands
    // While a sheet or a question holds the window, its titles take no click: they look so.
    enabled: !root.rest.windowHeld
    readonly property bool home: commands.isHomeReachable
    readonly property var targets: home ? commands.actions.switchTargets : []

    function sequencesOf(command) {
        return commands.shortcutsRevision >= 0 ? commands.sequencesFor(command) : []
    }
    function shortcutTextOf(command) {
        return commands.shortcutsRevision >= 0 ? commands.shortcutTextFor(command) : ""
    }

    // The keys belong to the window, not to the menu items: an item's shortcut does not fire
    // while its menu is closed, and a key bound to an item and the window is ambiguous and
    // fires neither. The items only show them.
    component CommandKey: Shortcut {
        required property string command
        property bool available: true
        objectName: "key." + command
        context: Qt.WindowShortcut
        sequences: root.sequencesOf(command)
        enabled: available && sequences.length > 0
        onActivated: root.commands.trigger(command, 0)
    }
    component SlotKey: Shortcut {
        required property int slot
        objectName: "key.folderSlot" + slot
        context: Qt.WindowShortcut
        sequence: root.commands.folderSlotSequence + slot
        enabled: slot <= root.targets.length && root.commands.folderSlotSequence.length > 0
        onActivated: root.commands.trigger("selectFolder", slot)
    }

    // An item of one command, showing the user's shortcut for it.
    component CommandItem: PlainMenuItem {
        id: item
        required property string command
        property bool available: true
        objectName: "menu." + command
        shortcutText: root.shortcutTextOf(command)
        action: Action {
            enabled: item.available
            onTriggered: root.commands.trigger(item.command, 0)
        }
    }

    CommandKey { command: "newTextCard"; available: root.home }
    CommandKey { command: "newImageCard"; available: root.home }
    CommandKey { command: "pasteClipboard" }
    CommandKey { command: "sync"; available: root.home }
    CommandKey { command: "previousFolder" }
    CommandKey { command: "nextFolder" }
    CommandKey { command: "manageFolders"; available: root.home }
    SlotKey { slot: 1 }
    SlotKey { slot: 2 }
    SlotKey { slot: 3 }
    SlotKey { slot: 4 }
    SlotKey { slot: 5 }
    SlotKey { slot: 6 }
    SlotKey { slot: 7 }
    SlotKey { slot: 8 }
    SlotKey { slot: 9 }
    readonly property WindowCommands windowCommands: WindowCommands { window: root.Window.window }
    readonly property MainMenuBarRest rest: MainMenuBarRest { bar: root }

    MainMenu {
        title: L10n.text("menu.file")
        onAboutToShow: root.commands.refresh()
        CommandItem {
            command: "newTextCard"
            text: L10n.text("command.newTextCard")
            available: root.home
        }
        CommandItem {
            command: "newImageCard"
            text: L10n.text("command.newImageCard")
            available: root.home
        }
        MenuSeparator {}
        CommandItem {
            command: "pasteClipboard"
            text: L10n.text("add.paste")
            available: root.home
        }
        MenuSeparator {}
        // The way in on a desktop without a tray; the hot key itself belongs to the desktop.
        PlainMenuItem {
            objectName: "menu.menuBarPanel"
            text: L10n.text("shortcuts.action.menuBarPanel")
            shortcutText: root.shortcutTextOf("menuBarPanel")
            onTriggered: root.commands.openPanel()
        }
        MenuSeparator {}
        CommandItem {
            command: "sync"
            text: L10n.text("command.sync")
            available: root.home
        }
        MenuSeparator {}
        // Ctrl+, itself is the window's own key.
        PlainMenuItem {
            objectName: "menu.settings"
            text: L10n.text("menu.settings")
            shortcutText: "Ctrl+,"
            onTriggered: root.commands.openSettings("")
        }
        Action {
            objectName: "menu.checkForUpdates"
            text: root.commands.updateCheckText
            enabled: root.commands.canCheckForUpdates
            onTriggered: root.commands.checkForUpdates()
        }
        MenuSeparator {}
        // Without a tray these are the ways out; closing the window keeps Pinora running.
        PlainMenuItem {
            objectName: "menu.closeWindow"
            text: L10n.text("menu.closeWindow")
            shortcutText: "Ctrl+W"
            onTriggered: root.windowCommands.closeWindow()
        }
        PlainMenuItem {
            objectName: "menu.quit"
            text: L10n.text("tray.quit")
            shortcutText: "Ctrl+Q"
            onTriggered: root.windowCommands.quit()
        }
    }

    MainMenu {
        id: folders
        title: L10n.text("folders.section")
        onAboutToShow: root.commands.refresh()
        CommandItem {
            command: "previousFolder"
            text: L10n.text("shortcuts.action.previousFolder")
            available: root.home
        }
        CommandItem {
            command: "nextFolder"
            text: L10n.text("shortcuts.action.nextFolder")
            available: root.home
        }
        MenuSeparator {}
        Instantiator {
            model: root.targets
            delegate: PlainMenuItem {
                required property var modelData
                required property int index
                readonly property string slotText: index < 9 && root.commands.folderSlotPrefix.length > 0
                                                   ? root.commands.folderSlotPrefix + (index + 1) : ""
                // Folder names are the user's: "&" is a character, not a mnemonic.
                text: modelData.name.replace(/&/g, "&&")
                id: folderItem
                checkable: true
                checked: modelData.id === root.commands.actions.selectedTargetID
                shortcutText: slotText
                // A click toggles the mark by itself; the shown folder decides it again.
                onTriggered: {
                    folderItem.checked = Qt.binding(
                        () => folderItem.modelData.id === root.commands.actions.selectedTargetID)
                    root.commands.trigger("selectFolder", index + 1)
                }
            }
            onObjectAdded: (index, object) => folders.insertItem(3 + index, object)
            onObjectRemoved: (index, object) => folders.removeItem(object)
        }
        MenuSeparator {}
        CommandItem {
            command: "manageFolders"
            text: L10n.text("folders.manage")
            available: root.home
        }
    }

    // Exactly one item: the guides, in the settings window.
    MainMenu {
        title: L10n.text("menu.help")
        PlainMenuItem {
            objectName: "menu.guides"
            text: L10n.text("guide.section.header")
            onTriggered: root.commands.openSettings("guides")
        }
    }
}
