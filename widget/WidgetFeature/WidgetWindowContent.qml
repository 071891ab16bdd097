import QtQuick

// A placed widget in its own window: dragged anywhere, the whole window moves with the
// pointer; a click without a drag still reaches the card or switcher under it.
QuickCopyWidgetView {
    id: root

    cornerRadius: 0

    DragHandler {
        target: null
        onActiveChanged: {
            if (active)
                root.Window.window.startSystemMove()
        }
    }
}
