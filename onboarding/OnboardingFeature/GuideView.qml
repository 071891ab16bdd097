import QtQuick
import Pinora.DesignSystem
import Pinora.OnboardingFeature

// The in-app guide of a topic. Only the tray panel has one; the other topics show nothing.
Item {
    id: root
    objectName: "guide"
    // "menuBar", "widget", "keyboard" or "share".
    property string topic: "menuBar"
    // The panel's current shortcut as this desktop labels it.
    property string shortcutText
    // What the auto-paste row reads; without it the row is left out.
    property OnboardingEnvironment guideEnvironment: null
    // A container that shows where the user is itself (the settings window's guides pane)
    // sets this, and the page names no title of its own.
    property bool suppressesNavigationTitle: false

    Loader {
        anchors.fill: parent
        active: root.topic === "menuBar"
        sourceComponent: MenuBarGuide {
            shortcutText: root.shortcutText
            guideEnvironment: root.guideEnvironment
            suppressesNavigationTitle: root.suppressesNavigationTitle
        }
    }
}
