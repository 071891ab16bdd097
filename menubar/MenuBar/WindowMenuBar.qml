import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.MenuBar

// The main window's menu bar while the card store is closed (it cannot be opened, or it is
// being moved to a new layout): only File with Close Window and Quit, the ways out on a
// desktop without a tray.
MenuBar {
    id: root

    readonly property WindowCommands commands: WindowCommands { window: root.Window.window }
    readonly property MainMenuBarRest rest: MainMenuBarRest { bar: root }

    MainMenu {
        title: L10n.text("menu.file")
        PlainMenuItem {
            objectName: "menu.closeWindow"
            text: L10n.text("menu.closeWindow")
            shortcutText: "Ctrl+W"
            onTriggered: root.commands.closeWindow()
        }
        PlainMenuItem {
            objectName: "menu.quit"
            text: L10n.text("tray.quit")
            shortcutText: "Ctrl+Q"
            onTriggered: root.commands.quit()
        }
    }
}
