import QtQuick
import QtQuick.Controls

// Close Window and Quit, which every screen of the main window keeps, with the keys Linux
// programs close their window and quit with, the same everywhere. The keys belong to the
// window, not to the menu items: an item's shortcut does not fire while its menu is closed,
// and a key bound to an item and the window is ambiguous and fires neither. A menu bar
// holds one and shows its two items.
QtObject {
    id: root
    // The window Close Window closes.
    property var window: null

    readonly property Shortcut closeKey: Shortcut {
        objectName: "key.closeWindow"
        context: Qt.WindowShortcut
        sequence: "Ctrl+W"
        onActivated: root.closeWindow()
    }
    readonly property Shortcut quitKey: Shortcut {
        objectName: "key.quit"
        context: Qt.WindowShortcut
        sequence: "Ctrl+Q"
        onActivated: root.quit()
    }

    function closeWindow() {
        if (root.window)
            root.window.close()
    }
    function quit() {
        Qt.quit()
    }
}
