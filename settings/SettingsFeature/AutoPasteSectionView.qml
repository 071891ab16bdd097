import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The auto-paste switch, and while it is on, what it still needs.
SettingsSection {
    id: root
    required property AutoPasteSection section
    header: L10n.text("settings.autoPaste.header")
    footer: L10n.text("settings.autoPaste.footer")

    Switch {
        id: toggle
        objectName: "settings.autoPaste"
        Layout.fillWidth: true
        text: L10n.text("settings.autoPaste")
        checked: root.section ? root.section.isEnabled : false
        onToggled: root.section.isEnabled = checked
        Accessible.name: text
        contentItem: Text {
            leftPadding: toggle.indicator.width + toggle.spacing
            text: toggle.text
            textFormat: Text.PlainText
            font: AppFont.body
            color: Theme.foreground
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignVCenter
        }
    }
    AutoPastePermissionDetails {
        Layout.fillWidth: true
        visible: root.section !== null && root.section.isEnabled
        permission: root.section ? root.section.permission : "granted"
        onRequest: root.section.grant()
        onRecheck: root.section.refreshStatus()
    }
    ColumnLayout {
        objectName: "settings.autoPaste.secureInput"
        Layout.fillWidth: true
        visible: root.section !== null && root.section.isEnabled && root.section.secureInput
        spacing: 4
        RowLayout {
            spacing: 6
            SymbolIcon { width: 14; height: 14; name: "lock.fill"; color: "#FF9500" }
            Text {
                text: L10n.text("settings.autoPaste.secureInput")
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.detail, Font.Medium)
                color: "#FF9500"
            }
        }
        Text {
            Layout.fillWidth: true
            text: L10n.text("settings.autoPaste.secureInputHint")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppFont.explanation
            color: Theme.secondaryForeground
        }
    }
}
