import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// The folder picker naming the shown folder, and a hint of what choosing a card does.
RowLayout {
    id: root
    required property var panel
    spacing: 6

    // A folder was chosen in the picker and its list has closed.
    signal folderChosen()

    ToolButton {
        id: picker
        objectName: "menubar.folderPicker"
        Accessible.name: L10n.format("a11y.folderMenu %@", [root.panel.title])
        // Hovered or open, it lights up in the theme's colours, not the desktop palette's
        // (a light button under the dark theme's light text).
        palette.button: Theme.textBackground
        palette.window: Theme.windowBackground
        palette.highlight: Theme.catInk
        contentItem: Row {
            spacing: 4
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 14; height: 14
                name: root.panel.titleIcon
                color: Theme.catInk
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.panel.title
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.callout, Font.DemiBold)
                color: Theme.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
                width: Math.min(implicitWidth, 240)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "\u25BE"
                color: Theme.secondaryForeground
            }
        }
        onClicked: menu.popup(picker, 0, picker.height)

        MainMenu {
            id: menu
            objectName: "menubar.folderMenu"
            property bool chose: false
            // Told once the list has closed: closing, it hands the keyboard back to the
            // window as a whole, and would take it from whatever had it by then.
            onClosed: {
                if (!menu.chose)
                    return
                menu.chose = false
                root.folderChosen()
            }

            // Between the smart folders and the folders, when there are both.
            MenuSeparator {
                id: divider
                objectName: "menubar.folderMenu.divider"
                readonly property int place: {
                    const entries = root.panel.folderMenu
                    return entries.findIndex(entry => entry.dividerBefore)
                }
                visible: place >= 0
                height: visible ? implicitHeight : 0
                onPlaceChanged: menu.arrange()
            }
            // Puts the rows in the menu in the folders' order, the divider before the row of
            // its place. The rows do not come in that order: those made with the panel, a
            // slice at a time, are announced last first.
            function arrange() {
                let at = 0
                for (let i = 0; i < rows.count; ++i) {
                    const row = rows.objectAt(i)
                    if (i === divider.place)
                        at = moveTo(divider, at)
                    if (row)
                        at = moveTo(row, at)
                }
                if (divider.place < 0 || divider.place >= rows.count)
                    moveTo(divider, at)
            }
            // Moves `item` to `at` when it is in the menu; the place after it.
            function moveTo(item, at) {
                for (let i = 0; i < menu.count; ++i) {
                    if (menu.itemAt(i) !== item)
                        continue
                    if (i !== at)
                        menu.moveItem(i, at)
                    return at + 1
                }
                return at
            }

            // Rows go in and out through the menu itself. A Repeater among a menu's entries
            // stacks each new row against rows the menu's list has already taken in, and Qt
            // warns that they are no siblings whenever the folders change.
            Instantiator {
                id: rows
                model: root.panel.folderMenu
                onObjectAdded: (index, object) => {
                    menu.addItem(object)
                    menu.arrange()
                }
                onObjectRemoved: (index, object) => {
                    menu.removeItem(object)
                    menu.arrange()
                }
                // The slot keys themselves belong to the panel's folder shortcuts.
                PlainMenuItem {
                    id: folderRow
                    required property var modelData
                    text: modelData.menuText
                    symbol: modelData.iconName
                    shortcutText: modelData.slot > 0 && root.panel.folderSlotPrefix.length > 0
                                  ? root.panel.folderSlotPrefix + modelData.slot : ""
                    checkable: true
                    checked: modelData.isCurrent
                    // A click toggles the mark by itself; the current folder decides it again.
                    // The rows are made again for the folder chosen, this one with them,
                    // before the menu would hear of the choice: the menu closes first.
                    onTriggered: {
                        const chosen = modelData.id
                        folderRow.checked = Qt.binding(() => folderRow.modelData.isCurrent)
                        menu.chose = true
                        menu.close()
                        root.panel.selectFolder(chosen)
                    }
                }
            }
        }
    }
    Item { Layout.fillWidth: true }
    Text {
        text: L10n.text(root.panel.pastesDirectly ? "menubar.hint.paste" : "menubar.hint")
        font: AppFont.caption
        color: Theme.secondaryForeground
        opacity: 0.8
    }
}
