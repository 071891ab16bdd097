import QtQuick
import QtQuick.Window
import Pinora.DesignSystem

// The tray panel's window: frameless, on top of other windows and off the taskbar. Not a
// popup, which would grab the pointer and refuse drops; it closes when it loses the focus.
Window {
    id: window
    objectName: "menubar.panel"
    required property var panel
    required property var controller

    title: L10n.text("menubar.panel")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 480
    height: view.implicitHeight
    color: Theme.windowBackground

    onActiveChanged: if (!active && visible) controller.panelFocusLost()

    MenuBarPanelView {
        id: view
        width: parent.width
        panel: window.panel
        focus: true
        Keys.onEscapePressed: window.controller.escapePressed()
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.15)
    }
}
