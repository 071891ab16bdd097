import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The folder manager sheet: smart-folder switches, the folders renamed in place, dragged
// into order and deleted from their context menu, and a field to add one. Every change
// is saved at once; Done only closes. Closing commits every row still being edited.
Rectangle {
    id: root
    objectName: "manageFolders"

    required property ManageFolders manager
    signal dismissed()
    // Its controls follow the theme, also when the appearance changes while it is shown.
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }

    readonly property int rowHeight: 44

    implicitWidth: 520
    implicitHeight: 460
    color: Theme.windowBackground

    // The add field takes the keyboard, so a name can be typed as soon as the sheet is up.
    function takeFocus() {
        addField.forceActiveFocus()
    }

    function close() {
        manager.commitAll()
        dismissed()
    }

    Component.onDestruction: if (manager) manager.commitAll()

    // Title bar: the title in the middle, Done at the trailing end.
    Item {
        id: titleBar
        width: parent.width
        height: 48

        Text {
            anchors.centerIn: parent
            text: Strings.text("folders.manage")
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.body, Font.DemiBold)
            color: Theme.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Button {
            objectName: "manageFolders.done"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.text("common.done")
            highlighted: true
            onClicked: root.close()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
        }
    }

    component SectionHeader: Text {
        leftPadding: 16
        topPadding: 14
        bottomPadding: 4
        textFormat: Text.PlainText
        font: AppFont.weighted(AppFont.caption, Font.DemiBold)
        color: Theme.secondaryForeground
    }

    component Note: Text {
        width: parent ? parent.width : 0
        leftPadding: 16
        rightPadding: 16
        topPadding: 7
        bottomPadding: 7
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppFont.detail
        color: Theme.secondaryForeground
    }

    component Separator: Rectangle {
        width: parent ? parent.width - 16 : 0
        x: 16
        height: 1
        color: Qt.rgba(0.5, 0.5, 0.5, 0.18)
    }

    component SmartFolderRow: Item {
        id: smartRow
        required property string raw
        required property string iconName
        required property string title
        required property bool shown
        required property int count
        width: parent ? parent.width : 0
        height: root.rowHeight

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            spacing: 10
            SymbolIcon {
                name: smartRow.iconName
                color: Theme.secondaryForeground
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            Text {
                text: smartRow.title
                textFormat: Text.PlainText
                font: AppFont.body
                color: Theme.foreground
                Layout.fillWidth: true
            }
            CardCountText { count: smartRow.count }
            Switch {
                objectName: "manageFolders.smart." + smartRow.raw
                checked: smartRow.shown
                onToggled: root.manager.setSmartFolderVisible(smartRow.raw, checked)
                Accessible.name: smartRow.title
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: list.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: list
            width: scroller.width

            SectionHeader { text: Strings.text("smartFolder.section") }
            SmartFolderRow {
                raw: "recents"
                iconName: "clock"
                title: Strings.text("smartFolder.recents")
                shown: root.manager.recentsVisible
                count: root.manager.recentsCount
            }
            Separator {}
            SmartFolderRow {
                raw: "images"
                iconName: "photo.stack"
                title: Strings.text("smartFolder.images")
                shown: root.manager.imagesVisible
                count: root.manager.imagesCount
            }
            Note { text: Strings.text("smartFolder.readOnly") }

            SectionHeader { text: Strings.text("folders.section") }
            Item {
                id: folderList
                width: parent.width
                height: folders.count * root.rowHeight

                Repeater {
                    id: folders
                    model: root.manager

                    delegate: Item {
                        id: folderRow
                        required property int index
                        required property string name
                        required property string draft
                        required property int clipCount
                        objectName: "manageFolders.folder." + index
                        width: folderList.width
                        height: root.rowHeight
                        y: index * root.rowHeight
                        z: dragArea.drag.active ? 2 : 1

                        Rectangle {
                            anchors.fill: parent
                            color: Theme.windowBackground
                            opacity: dragArea.drag.active ? 0.95 : 0
                        }

                        // Press and drag anywhere but the name field to move the folder.
                        MouseArea {
                            id: dragArea
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            drag.target: folderRow
                            drag.axis: Drag.YAxis
                            drag.minimumY: 0
                            drag.maximumY: folderList.height - root.rowHeight
                            onPressed: mouse => {
                                if (mouse.button === Qt.RightButton)
                                    contextMenu.popup()
                            }
                            onReleased: {
                                if (!drag.active)
                                    return
                                const target = Math.round(folderRow.y / root.rowHeight)
                                const from = folderRow.index
                                folderRow.y = Qt.binding(() => folderRow.index * root.rowHeight)
                                if (target !== from)
                                    root.manager.moveFolder(from, target > from ? target + 1 : target)
                            }
                        }

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            spacing: 10
                            SymbolIcon {
                                name: "folder.fill"
                                color: Theme.secondaryForeground
                                Layout.preferredWidth: 18
                                Layout.preferredHeight: 18
                            }
                            TextField {
                                id: nameField
                                objectName: "manageFolders.folder." + folderRow.index + ".name"
                                Layout.fillWidth: true
                                text: folderRow.draft
                                placeholderText: Strings.text("folders.row.placeholder")
                                background: null
                                // Outside a rename the name reads from its start, cut at its
                                // end as the menus and the toolbar cut it; the field itself
                                // would scroll to the end, where it puts its cursor.
                                color: activeFocus ? Theme.foreground : "transparent"
                                font: AppFont.body
                                selectByMouse: true
                                onTextEdited: root.manager.setDraft(folderRow.index, text)
                                onTextChanged: {
                                    if (!activeFocus)
                                        cursorPosition = 0
                                }
                                // A rename starts at the end of the name, a click where it is.
                                onActiveFocusChanged: {
                                    cursorPosition = activeFocus ? text.length : 0
                                    root.manager.setEditing(folderRow.index, activeFocus)
                                }
                                Text {
                                    objectName: "manageFolders.folder." + folderRow.index + ".shownName"
                                    visible: !nameField.activeFocus
                                    x: nameField.leftPadding
                                    width: nameField.width - nameField.leftPadding - nameField.rightPadding
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: nameField.text
                                    textFormat: Text.PlainText
                                    font: nameField.font
                                    color: Theme.foreground
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                onAccepted: {
                                    root.manager.commitDraft(folderRow.index)
                                    focus = false
                                }
                                // Escape ends the rename with the stored name back in the
                                // field; the sheet closes only on an Escape outside a rename.
                                Keys.onShortcutOverride: event => event.accepted = event.key === Qt.Key_Escape
                                Keys.onEscapePressed: {
                                    root.manager.setDraft(folderRow.index, folderRow.name)
                                    focus = false
                                    root.forceActiveFocus()
                                }
                                // The name offers the folder's menu as the rest of the row does.
                                TapHandler {
                                    acceptedButtons: Qt.RightButton
                                    onTapped: contextMenu.popup()
                                }
                                Accessible.name: folderRow.name
                            }
                            CardCountText { count: folderRow.clipCount }
                        }

                        Separator { anchors.bottom: parent.bottom }

                        Menu {
                            id: contextMenu
                            readonly property ThemedPalette themedPalette: ThemedPalette { target: contextMenu; theme: Theme }
                            MenuItem {
                                objectName: "manageFolders.folder." + folderRow.index + ".delete"
                                visible: root.manager.canDelete
                                height: visible ? implicitHeight : 0
                                text: Strings.text("common.delete")
                                palette.windowText: "#D70015"
                                onTriggered: root.manager.askDeletion(folderRow.index)
                            }
                        }
                    }
                }
            }

            SectionHeader { text: Strings.text("folders.add.section") }
            Item {
                width: parent.width
                height: root.rowHeight + 8
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 8
                    // "plus.circle.fill", drawn from the kit's plain plus, which has a
                    // bundled drawing where the filled circle has none.
                    Rectangle {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        radius: 10
                        color: Theme.catFur
                        Accessible.ignored: true
                        SymbolIcon {
                            anchors.centerIn: parent
                            width: 12
                            height: 12
                            name: "plus"
                            color: Theme.onCatFur
                        }
                    }
                    TextField {
                        id: addField
                        objectName: "manageFolders.addField"
                        Layout.fillWidth: true
                        text: root.manager.newName
                        placeholderText: Strings.text("folders.name.placeholder")
                        selectByMouse: true
                        onTextEdited: root.manager.newName = text
                        onAccepted: root.manager.addFolder()
                        Connections {
                            target: root.manager
                            function onAddFieldFocusRequested() { addField.forceActiveFocus() }
                        }
                    }
                    Button {
                        objectName: "manageFolders.add"
                        text: Strings.text("folders.add")
                        highlighted: true
                        enabled: root.manager.canAdd
                        onClicked: root.manager.addFolder()
                    }
                }
            }
            Note { text: Strings.text("folders.add.hint") }
        }
    }

    Dialog {
        id: deletion
        objectName: "manageFolders.deleteConfirmation"
        readonly property ThemedPalette themedPalette: ThemedPalette { target: deletion; theme: Theme }
        anchors.centerIn: parent
        width: Math.min(400, root.width - 48)
        modal: true
        title: root.manager.pendingDeletionName.length > 0
               ? Strings.format("folders.delete.confirm.named %@", [root.manager.pendingDeletionName])
               : Strings.text("folders.delete.confirm.title")
        visible: root.manager.confirmingDeletion
        focus: true
        closePolicy: Popup.CloseOnEscape
        // The keyboard answers from Cancel: nothing is lost by a stray Return.
        onOpened: deletionCancel.forceActiveFocus(Qt.TabFocusReason)
        onClosed: root.manager.cancelDeletion()
        // The title holds the user's folder name: plain text, never markup.
        header: Label {
            objectName: "manageFolders.deleteConfirmation.title"
            text: deletion.title
            textFormat: Text.PlainText
            elide: Label.ElideRight
            font.bold: true
            padding: 12
            bottomPadding: 0
        }

        Label {
            objectName: "manageFolders.deleteConfirmation.message"
            width: deletion.availableWidth
            text: Strings.text("folders.delete.confirm.message")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            AnswerButton {
                id: deletionCancel
                objectName: "manageFolders.deleteConfirmation.cancel"
                text: Strings.text("common.cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            AnswerButton {
                objectName: "manageFolders.deleteConfirmation.confirm"
                text: Strings.text("common.delete")
                palette.buttonText: "#D70015"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: root.manager.confirmDeletion()
            }
        }
    }

    Dialog {
        id: saveFailure
        objectName: "manageFolders.saveFailed"
        readonly property ThemedPalette themedPalette: ThemedPalette { target: saveFailure; theme: Theme }
        anchors.centerIn: parent
        modal: true
        title: Strings.text("common.saveFailed")
        visible: root.manager.saveFailed
        closePolicy: Popup.CloseOnEscape
        standardButtons: Dialog.Ok
        onClosed: root.manager.dismissSaveFailure()
    }
}
