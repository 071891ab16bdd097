import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The support contact, and the version under it when the pane does not show it already.
SettingsSection {
    id: root
    required property SettingsEnvironment environment
    property bool showsVersion: false
    footer: showsVersion ? AppInfo.displayName + " " + AppInfo.versionLabel : ""

    SupportContactRowView {
        Layout.fillWidth: true
        titleKey: "settings.contact"
        identifier: "settings.contact"
        row: root.environment.makeFeedbackRow(root)
    }
}
