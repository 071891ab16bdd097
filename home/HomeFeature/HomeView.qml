import QtQuick
import QtQuick.Window
import QtQuick.Controls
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
    readonly property bool sheetShown: isShown(duplicatePrompt) || isShown(imagePicker)
                                       || isShown(editorSheet) || isShown(manageSheet)
                                       || screen.signInSheetShown

    function isShown(onDemand) {
        return onDemand.object !== null && onDemand.object.visible
    }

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

    // The sheets and dialogs below are made the first time they are needed, so that the
    // first frame neither compiles nor builds them.
    OnDemand {
        id: duplicatePrompt
        source: "qrc:/qt/qml/Pinora/HomeFeature/DuplicatePastePrompt.qml"
        host: root
        properties: ({ screen: screen })
        wanted: screen.pasteFlow !== null && screen.pasteFlow.hasPrompt
    }

    OnDemand {
        id: imagePicker
        source: "qrc:/qt/qml/Pinora/AppUI/FileChooserDialog.qml"
        host: root
        properties: ({
            objectName: "home.imagePicker",
            host: root,
            title: Strings.text("add.image"),
            nameFilters: [Strings.text("add.image.filter") + " (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff *.heic)"]
        })
        onMade: picker => {
            picker.accepted.connect(() => screen.importImage(picker.selectedFile))
            picker.rejected.connect(() => screen.showImagePicker = false)
        }
    }
    // The screen asks for the image chooser; the chooser opens only where it can.
    Connections {
        target: screen
        function onSheetsChanged() {
            if (screen.showImagePicker && !root.isShown(imagePicker))
                imagePicker.make().ask()
            else if (!screen.showImagePicker && root.isShown(imagePicker))
                imagePicker.object.close()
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

    OnDemand {
        id: editorSheet
        source: "qrc:/qt/qml/Pinora/HomeFeature/CardEditorSheet.qml"
        host: root
        properties: ({ screen: screen, view: root })
        wanted: screen.editor !== null
    }

    OnDemand {
        id: manageSheet
        source: "qrc:/qt/qml/Pinora/HomeFeature/ManageFoldersSheet.qml"
        host: root
        properties: ({ screen: screen, view: root })
        wanted: screen.folderManager !== null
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
