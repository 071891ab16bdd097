import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Dialogs
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.CardActions
import Pinora.Cards
import Pinora.HomeFeature

// The home screen: toolbar, board and toast over the mascot board, the window's paste
// and search keys, drops, the duplicate-paste prompt and the image file chooser. Each
// home view has its own HomeScreen, made when the view is.
FocusScope {
    id: root
    objectName: "home"

    required property HomeEnvironment environment
    property bool canOpenSettings: false
    // `pane` names the settings pane a tip leads to; empty for the window's own choice.
    signal openSettings(string pane)

    readonly property alias home: screen
    readonly property int minimumWidth: 640
    readonly property int minimumHeight: 480
    readonly property bool sheetShown: duplicatePrompt.visible || imagePicker.visible
                                       || editorSheet.visible || manageSheet.visible
                                       || screen.signInSheetShown

    focus: true

    // The controls of the screen and its sheets draw in the theme's colours, also where the
    // desktop's widget palette stays light under a dark preference.
    ThemedPalette { target: root; theme: Theme }

    // Holds the keyboard while no control does, so the window's keys reach the screen.
    Item {
        id: keySink
        focus: true
    }

    HomeScreen {
        id: screen
        environment: root.environment
    }

    ToastDisplay {
        center: screen.toast
    }

    // Outside content dropped anywhere on the window; the target copies the drop's data
    // while it lands, since X11 takes it away afterwards. The grid inside hands it drops
    // that are not its own reorders.
    ContentDropTarget {
        id: dropTarget
        objectName: "home.dropTarget"
        anchors.fill: parent
        isEnabled: screen.isDropEnabled
        onDrop: content => screen.acceptDrop(content)

        CatBoardBackground {
            anchors.fill: parent
        }

        HomeToolbar {
            id: toolbar
            anchors.left: parent.left
            anchors.right: parent.right
            home: screen
            canOpenSettings: root.canOpenSettings
            onOpenSettings: root.openSettings("")
            onKeyboardReturned: keySink.forceActiveFocus()
            onResultsWanted: board.focusSearchResults()
        }

        HomeBoard {
            id: board
            anchors.top: toolbar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            home: screen
            onSearchFieldWanted: toolbar.searchField.forceActiveFocus(Qt.BacktabFocusReason)
        }
    }

    // The top of the board is the mascot's and its hint bubble's: the toast comes in along
    // the bottom, over the room the grid leaves below its last cards.
    ToastSlot {
        objectName: "home.toast"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 420)
        toast: screen.toast
        fromBelow: true
    }

    // A click outside the search field ends its editing.
    TapHandler {
        onTapped: {
            if (toolbar.searchField.activeFocus)
                keySink.forceActiveFocus()
        }
    }

    // Ctrl+F wherever the keyboard is in the window, a menu just closed included.
    Shortcut {
        sequence: "Ctrl+F"
        context: Qt.WindowShortcut
        onActivated: screen.handleSearchKey(Qt.Key_F, Qt.ControlModifier, root.sheetShown)
    }

    // Ctrl+V in the window, unless a focused field pastes into itself; while cards are
    // picked, Ctrl+C copies them together, as the selection bar's Copy does.
    WindowPasteResponder {
        objectName: "home.pasteResponder"
        readonly property bool picking: screen.selection !== null && screen.selection.isActive
        // While cards are being picked, Ctrl+V does nothing here.
        canPaste: !root.sheetShown && screen.selection !== null && !picking
        canCopy: !root.sheetShown && picking && screen.selection.count > 0
                 && screen.selectionActions !== null
        onPasteRequested: screen.paste()
        onCopyRequested: screen.selectionActions.copy()
    }

    Dialog {
        id: duplicatePrompt
        objectName: "paste.duplicate"
        readonly property ThemedPalette themedPalette: ThemedPalette { target: duplicatePrompt; theme: Theme }
        anchors.centerIn: parent
        // A width of its own: the style's, taken from the title, the buttons and the
        // wrapped message, depends on itself.
        implicitWidth: Math.min(408, root.width - 48)
        modal: true
        visible: screen.pasteFlow !== null && screen.pasteFlow.hasPrompt
        title: Strings.text("paste.duplicate.title")
        closePolicy: Popup.CloseOnEscape
        Label {
            width: duplicatePrompt.availableWidth
            text: screen.pasteFlow ? screen.pasteFlow.promptMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                objectName: "paste.duplicate.add"
                text: Strings.text("paste.duplicate.add")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                objectName: "paste.duplicate.cancel"
                text: Strings.text("common.cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: screen.confirmDuplicate()
        onClosed: screen.dismissDuplicate()
    }

    FileChooserDialog {
        id: imagePicker
        objectName: "home.imagePicker"
        host: root
        title: Strings.text("add.image")
        fileMode: FileDialog.OpenFile
        nameFilters: [Strings.text("add.image.filter") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff *.heic)"]
        onAccepted: screen.importImage(selectedFile)
        onRejected: screen.showImagePicker = false
    }
    // The screen asks for the image chooser; the chooser opens only where it can.
    Connections {
        target: screen
        function onSheetsChanged() {
            if (screen.showImagePicker && !imagePicker.visible)
                imagePicker.ask()
            else if (!screen.showImagePicker && imagePicker.visible)
                imagePicker.close()
        }
    }

    // The window's phases: active, and hidden or minimised in place of a background.
    Connections {
        target: root.Window.window
        function onActiveChanged() {
            if (root.Window.window.active)
                screen.sceneActivated()
        }
        function onVisibilityChanged(visibility) {
            if (visibility === Window.Hidden || visibility === Window.Minimized)
                screen.sceneWentToBackground()
        }
    }

    // The card editor, as a sheet over the window while the screen has one.
    Popup {
        id: editorSheet
        objectName: "editor.sheet"
        readonly property ThemedPalette themedPalette: ThemedPalette { target: editorSheet; theme: Theme }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        visible: screen.editor !== null
        closePolicy: Popup.NoAutoClose
        padding: 0
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }
        width: Math.max(520, Math.min(640, root.width - 48))
        height: Math.max(380, Math.min(520, root.height - 48))
        onOpened: Qt.callLater(() => {
            if (editorLoader.item)
                editorLoader.item.takeFocus()
        })
        // By address, so that the editor's views are compiled the first time a card is
        // edited rather than before every start's first frame.
        contentItem: Loader {
            id: editorLoader
            readonly property var sheet: screen.editor
            focus: true
            function show() {
                source = ""
                if (sheet)
                    setSource("qrc:/qt/qml/Pinora/CardActions/CardEditorView.qml",
                              { sheet: sheet, focus: true })
            }
            onSheetChanged: show()
            Component.onCompleted: show()
        }
    }

    // The folder manager, as a sheet over the window while the screen has one. Escape and
    // Done close it; closing commits the rows still being edited.
    Popup {
        id: manageSheet
        objectName: "manageFolders.sheet"
        readonly property ThemedPalette themedPalette: ThemedPalette { target: manageSheet; theme: Theme }
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        visible: screen.folderManager !== null
        closePolicy: Popup.CloseOnEscape
        padding: 0
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }
        width: Math.min(520, root.width - 48)
        height: Math.min(560, root.height - 48)
        onClosed: screen.showManageFolders = false
        onOpened: Qt.callLater(() => {
            if (manageLoader.item)
                manageLoader.item.takeFocus()
        })
        background: Rectangle {
            radius: 10
            color: Theme.windowBackground
            border.width: 1
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }
        // By address, as the editor is.
        contentItem: Loader {
            id: manageLoader
            readonly property var manager: screen.folderManager
            function show() {
                source = ""
                if (manager)
                    setSource("qrc:/qt/qml/Pinora/HomeFeature/ManageFoldersView.qml",
                              { manager: manager })
            }
            onManagerChanged: show()
            Component.onCompleted: show()
            onLoaded: item.dismissed.connect(() => screen.showManageFolders = false)
        }
    }

    // A tip that leads to the settings window opens it on the tip's pane.
    Connections {
        target: screen
        function onSettingsRequested(pane) {
            if (root.canOpenSettings)
                root.openSettings(pane)
        }
    }

    // The sign-in sheet belongs to the account views: they follow screen.signInSheetShown
    // (and screen.signInRequested) and call screen.signInSheetClosed() once it has closed.

    Component.onCompleted: screen.appear()
}
