import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.HomeFeature

// The card editor, as a sheet over the window while the home screen has one.
Popup {
    id: root
    required property HomeScreen screen
    // The home view the sheet is sized to.
    required property Item view

    objectName: "editor.sheet"
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    visible: root.screen.editor !== null
    closePolicy: Popup.NoAutoClose
    padding: 0
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }
    width: Math.max(520, Math.min(640, root.view.width - 48))
    height: Math.max(380, Math.min(520, root.view.height - 48))
    onOpened: Qt.callLater(() => {
        if (editorLoader.item)
            editorLoader.item.takeFocus()
    })
    // By address, so that the editor's views are compiled the first time a card is
    // edited rather than before every start's first frame.
    contentItem: Loader {
        id: editorLoader
        readonly property var sheet: root.screen.editor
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
