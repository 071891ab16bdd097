import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The home screen's toolbar: the settings and sync buttons on the left, the folder menu in
// the middle, the paste button and the add menu on the right (the selection bar in their
// place while cards are picked), then the search field or the button that opens it. It
// keeps no state: everything comes from the home screen.
ToolBar {
    id: root

    required property HomeScreen home
    // Shows the settings button when the program has a settings window to open.
    property bool canOpenSettings: false
    signal openSettings()
    // A control gave the keyboard up (Escape in the search field, a menu closed): the
    // window takes it back.
    signal keyboardReturned()
    // Down or Enter in the search field: the keyboard goes on to the results.
    signal resultsWanted()
    readonly property alias searchField: searchField
    readonly property bool picking: home.selection !== null && home.selection.isActive
    readonly property int pickCount: home.selection !== null ? home.selection.count : 0

    implicitHeight: Math.max(40, trailing.implicitHeight + 8)

    // A menu the toolbar made opens below its button and gives the keyboard back on closing.
    function dropFrom(button, menu) {
        menu.y = Qt.binding(() => button.height)
        menu.closed.connect(root.keyboardReturned)
    }

    background: Rectangle {
        color: Theme.material
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.4 : 0.12)
        }
    }

    Row {
        id: leading
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        HomeToolButton {
            objectName: "home.settings"
            visible: root.canOpenSettings
            iconName: "gearshape"
            help: Strings.text("settings.title")
            onClicked: root.openSettings()
        }

        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: root.home.syncFlow !== null
            sourceComponent: SyncStatusButton {
                flow: root.home.syncFlow
            }
        }
    }

    // In the middle of the window while the sides leave room for it.
    ToolButton {
        id: folderButton
        objectName: "home.folderMenu"
        x: Math.max(leading.x + leading.width + 8,
                    Math.min((root.width - width) / 2, trailing.x - width - 8))
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: root.home.folderMenuAccessibleName
        focusPolicy: Qt.TabFocus
        contentItem: FolderBadgeLabel {
            iconName: root.home.currentFolderIconName
            hasName: root.home.hasCurrentFolderName
            name: root.home.currentFolderName
        }
        onClicked: folderMenu.make().open()

        OnDemand {
            id: folderMenu
            source: "qrc:/qt/qml/Pinora/HomeFeature/FolderMenu.qml"
            host: folderButton
            properties: ({ home: root.home })
            onMade: menu => root.dropFrom(folderButton, menu)
        }
    }

    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        HomeToolButton {
            objectName: "home.paste"
            visible: !root.picking
            text: Strings.text("add.paste.short")
            image: Component { PasteToolbarIcon { size: 17 } }
            help: Strings.text("add.paste")
            onClicked: root.home.paste()
        }

        HomeToolButton {
            id: addButton
            objectName: "home.add"
            visible: !root.picking
            text: Strings.text("add.new.short")
            iconName: "plus"
            help: Strings.text("a11y.addCard")
            onClicked: addMenu.make().open()

            OnDemand {
                id: addMenu
                source: "qrc:/qt/qml/Pinora/HomeFeature/HomeAddMenu.qml"
                host: addButton
                properties: ({ home: root.home })
                onMade: menu => root.dropFrom(addButton, menu)
            }
        }

        HomeToolButton {
            objectName: "selection.copy"
            visible: root.picking
            enabled: root.pickCount > 0
            prominent: true
            text: root.pickCount > 0 ? Strings.format("selection.copy.count %lld", [root.pickCount])
                                     : Strings.text("selection.copy")
            iconName: "doc.on.doc"
            help: Strings.format("a11y.selection.copy %lld", [root.pickCount])
            onClicked: root.home.selectionActions.copy()
        }

        HomeToolButton {
            id: moveButton
            objectName: "selection.move"
            visible: root.picking
            enabled: root.pickCount > 0
            text: Strings.text("selection.moveTo")
            iconName: "folder"
            help: Strings.format("a11y.selection.move %lld", [root.pickCount])
            showsMenuIndicator: true
            onClicked: moveMenu.make().open()

            OnDemand {
                id: moveMenu
                source: "qrc:/qt/qml/Pinora/HomeFeature/MoveTargetsMenu.qml"
                host: moveButton
                properties: ({ objectName: "selection.move.menu", home: root.home })
                onMade: menu => root.dropFrom(moveButton, menu)
            }
        }

        HomeToolButton {
            objectName: "selection.cancel"
            visible: root.picking
            text: Strings.text("common.cancel")
            help: Strings.text("selection.cancel.help")
            // Read by its title; the help text stays its tool tip.
            accessibleName: text
            onClicked: root.home.selection.end()
        }

        TextField {
            id: searchField
            objectName: "home.searchField"
            visible: root.home.showsSearchField
            width: 240
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: Strings.text("search.prompt")
            text: root.home.searchText
            font: AppFont.body
            selectByMouse: true
            Accessible.name: Strings.text("search.prompt")
            onTextEdited: root.home.searchText = text
            // Escape is the field's cancel: it clears the field and ends the editing.
            Keys.onEscapePressed: {
                root.home.searchText = ""
                root.keyboardReturned()
            }
            Keys.onDownPressed: root.resultsWanted()
            Keys.onReturnPressed: root.resultsWanted()
            Keys.onEnterPressed: root.resultsWanted()
            onActiveFocusChanged: {
                if (!activeFocus)
                    root.home.searchEditingEnded(text)
            }
        }

        HomeToolButton {
            objectName: "home.search"
            visible: !root.home.showsSearchField
            iconName: "magnifyingglass"
            help: Strings.text("search.prompt")
            onClicked: root.home.isSearchPresented = true
        }
    }

    // Escape ends the picking, and only while there is a selection bar to end it.
    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        enabled: root.picking && !searchField.activeFocus
        onActivated: root.home.selection.end()
    }

    Connections {
        target: root.home
        function onSearchFocusRequested() {
            // At once, not on a later turn of the event loop: the keys typed right after
            // Ctrl+F may already wait behind it, and each goes to whatever has the focus when
            // it is delivered. The open state has shown the field before this is asked.
            searchField.forceActiveFocus()
        }
    }
}
