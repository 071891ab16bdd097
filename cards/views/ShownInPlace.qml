import QtQuick

// Keeps a grid's cells from sliding when its window shows again. A hidden window draws no
// frames, so what changed in the grid's model meanwhile (cards added, Recents reordered) is
// laid out only for the first frame after it shows, and the view's transitions would then
// move the cells from where they stood before, over one another. This lays the cells out in
// their places the moment the window shows, while `settling` holds the transitions off.
QtObject {
    id: root
    // The GridView or ListView to lay out.
    required property Item view
    readonly property bool settling: priv.settling

    // The window showed and the cells are in their places: what else is to be done at a
    // showing (the keyboard to the first cell) comes after, as it may lay the view out too.
    signal shown()

    readonly property QtObject priv: QtObject {
        property bool settling: false
    }
    readonly property Connections shows: Connections {
        target: root.view.Window.window
        function onVisibleChanged() {
            if (!root.view.Window.window.visible)
                return
            root.priv.settling = true
            root.view.forceLayout()
            root.priv.settling = false
            root.shown()
        }
    }
}
