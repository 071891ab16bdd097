import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The folder menu's rows: the visible smart folders, a divider, the folders, a divider
// and the manage entry. Rows are made afresh each time the menu opens, from the home
// screen's list; folder names are the user's and shown as they are.
MadeEntriesMenu {
    id: root

    required property HomeScreen home
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }

    onAboutToShow: rebuild()
    onOpened: home.noteFolderMenuOpened()

    function rebuild() {
        release()
        for (const entry of home.folderMenu) {
            if (entry.kind === "divider")
                addItem(make(divider, {}))
            else if (entry.kind === "manage")
                addItem(make(manage, { entry: entry }))
            else
                addItem(make(row, { entry: entry, name: entry.name, isCurrent: entry.isCurrent }))
        }
    }

    Component {
        id: divider
        MenuSeparator {}
    }
    Component {
        id: row
        FolderMenuItem {
            required property var entry
            objectName: entry.objectName
            symbol: entry.iconName
            onSelect: root.home.selectScope(entry.id)
        }
    }
    Component {
        id: manage
        PlainMenuItem {
            required property var entry
            objectName: entry.objectName
            text: entry.name
            symbol: entry.iconName
            onTriggered: root.home.showManageFolders = true
        }
    }
}
