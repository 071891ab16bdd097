import QtQuick
import Pinora.DesignSystem
import Pinora.SettingsFeature
import Pinora.OnboardingFeature

// The guides pane: the menu-bar guide's page, with no title of its own in this window.
Item {
    id: root
    objectName: "settings.guides"
    required property SettingsEnvironment environment

    GuideView {
        anchors.fill: parent
        topic: "menuBar"
        // The sidebar already names the pane.
        suppressesNavigationTitle: true
        shortcutText: root.environment.menuBarShortcutText
        guideEnvironment: root.environment.makeGuideEnvironment(root)
    }
}
