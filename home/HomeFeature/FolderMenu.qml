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

    onAboutToShow: rebuild()

    function rebuild() {
        while (count > 0)
            takeItem(0).destroy()
        for (const entry of home.folderMenu) {
            if (entry.kind === "divider")
                addItem(divider.createObject(null))
            else
                addItem(row.createObject(null, { entry: entry }))
        }
    }

    Component {
        id: divider
        MenuSeparator {}
    }
    Component {
        id: row
        MenuItem {
            required property var entry
            objectName: entry.objectName
            // Shown verbatim: a "&" in a folder name is no mnemonic.
            text: entry.name.replace(/&/g, "&&")
            checkable: entry.kind !== "manage"
            checked: entry.isCurrent
            Accessible.name: entry.name
            onTriggered: {
                if (entry.kind === "manage")
                    root.home.showManageFolders = true
                else
                    root.home.selectScope(entry.id)
            }
        }
    }
}
