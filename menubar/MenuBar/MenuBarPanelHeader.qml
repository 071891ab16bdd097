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

            // Between the smart folders and the folders, when there are both. The rows go in
            // around it; it is moved back in place each time they change.
            MenuSeparator {
                id: divider
                objectName: "menubar.folderMenu.divider"
                readonly property int place: {
                    const entries = root.panel.folderMenu
                    return entries.findIndex(entry => entry.dividerBefore)
                }
                visible: place >= 0
                height: visible ? implicitHeight : 0
            }
            function dividerIndex() {
                for (let i = 0; i < menu.count; ++i) {
                    if (menu.itemAt(i) === divider)
                        return i
                }
                return -1
            }
            function placeDivider() {
                const at = dividerIndex()
                const wanted = Math.min(Math.max(0, divider.place), menu.count - 1)
                if (at >= 0 && at !== wanted)
                    menu.moveItem(at, wanted)
            }

            // Rows go in and out through the menu itself. A Repeater among a menu's entries
            // stacks each new row against rows the menu's list has already taken in, and Qt
            // warns that they are no siblings whenever the folders change.
            Instantiator {
                model: root.panel.folderMenu
                onObjectAdded: (index, object) => {
                    const at = menu.dividerIndex()
                    menu.insertItem(at >= 0 && at <= index ? index + 1 : index, object)
                    menu.placeDivider()
                }
                onObjectRemoved: (index, object) => {
                    menu.removeItem(object)
                    menu.placeDivider()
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
