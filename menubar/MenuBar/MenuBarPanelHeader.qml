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
            function indexOf(entry) {
                for (let i = 0; i < menu.count; ++i) {
                    if (menu.itemAt(i) === entry)
                        return i
                }
                return -1
            }
            // Puts the menu's entries in the folders' order with the divider in its place,
            // whatever order the rows came and went in.
            function arrange() {
                const wanted = []
                for (let i = 0; i < rows.count; ++i) {
                    const row = rows.objectAt(i)
                    if (i === divider.place)
                        wanted.push(divider)
                    if (row && indexOf(row) >= 0)
                        wanted.push(row)
                }
                if (wanted.indexOf(divider) < 0)
                    wanted.push(divider)
                for (let k = 0; k < wanted.length; ++k) {
                    const at = indexOf(wanted[k])
                    if (at >= 0 && at !== k)
                        menu.moveItem(at, k)
                }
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
