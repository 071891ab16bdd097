import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.HomeFeature

// The folder manager, as a sheet over the window while the home screen has one. Escape and
// Done close it; closing commits the rows still being edited.
Popup {
    id: root
    required property HomeScreen screen
    // The home view the sheet is sized to.
    required property Item view

    objectName: "manageFolders.sheet"
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    visible: root.screen.folderManager !== null
    closePolicy: Popup.CloseOnEscape
    padding: 0
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }
    width: Math.min(520, root.view.width - 48)
    height: Math.min(560, root.view.height - 48)
    onClosed: root.screen.showManageFolders = false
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
        readonly property var manager: root.screen.folderManager
        function show() {
            source = ""
            if (manager)
                setSource("qrc:/qt/qml/Pinora/HomeFeature/ManageFoldersView.qml",
                          { manager: manager })
        }
        onManagerChanged: show()
        Component.onCompleted: show()
        onLoaded: item.dismissed.connect(() => root.screen.showManageFolders = false)
    }
}
