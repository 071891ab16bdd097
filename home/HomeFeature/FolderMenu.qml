import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.HomeFeature

// The folder menu's rows: the visible smart folders, a divider, the folders, a divider
// and the manage entry. Rows are made afresh each time the menu opens, from the home
// screen's list; folder names are the user's and shown as they are.
Menu {
    id: root

    required property HomeScreen home
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }

    onAboutToShow: rebuild()
    onOpened: home.noteFolderMenuOpened()

    function rebuild() {
        while (count > 0)
            takeItem(0).destroy()
        for (const entry of home.folderMenu) {
            if (entry.kind === "divider")
                addItem(divider.createObject(null))
            else if (entry.kind === "manage")
                addItem(manage.createObject(null, { entry: entry }))
            else
                addItem(row.createObject(null, { entry: entry, name: entry.name,
                                                 isCurrent: entry.isCurrent }))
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
            onSelect: root.home.selectScope(entry.id)
        }
    }
    Component {
        id: manage
        PlainMenuItem {
            required property var entry
            objectName: entry.objectName
            text: entry.name
            onTriggered: root.home.showManageFolders = true
        }
    }
}
