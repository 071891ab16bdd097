import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The selection bar's folder chooser: one row per folder in display order, or a note
// that there is none. Rows are made afresh each time the menu opens; names are the
// user's and shown as they are.
MadeEntriesMenu {
    id: root

    required property HomeScreen home
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }

    onAboutToShow: rebuild()

    function rebuild() {
        release()
        const targets = home.moveTargets
        if (targets.length === 0) {
            addItem(make(empty, {}))
            return
        }
        for (const target of targets)
            addItem(make(row, { target: target }))
    }

    Component {
        id: empty
        MenuItem {
            objectName: "selection.move.empty"
            text: Strings.text("card.folderTargets.empty")
            enabled: false
        }
    }
    Component {
        id: row
        PlainMenuItem {
            required property var target
            objectName: target.objectName
            // Shown verbatim: a "&" in a folder name is no mnemonic.
            text: target.name.replace(/&/g, "&&")
            symbol: target.iconName
            Accessible.name: target.name
            onTriggered: root.home.moveSelection(target.id)
        }
    }
}
