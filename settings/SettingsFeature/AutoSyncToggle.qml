import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The automatic-sync switch, written to the sync engine, which keeps it.
RowLayout {
    id: root
    required property SettingsViewModel model
    spacing: 12
    opacity: enabled ? 1 : 0.45

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            text: L10n.text("settings.autoSync")
            textFormat: Text.PlainText
            font: AppFont.body
            color: Theme.foreground
        }
        Text {
            Layout.fillWidth: true
            text: L10n.text("settings.autoSync.detail")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppFont.explanation
            color: Theme.secondaryForeground
        }
    }
    Switch {
        objectName: "settings.autoSync"
        Accessible.name: L10n.text("settings.autoSync")
        checked: root.model.isAutoSyncEnabled
        onToggled: root.model.isAutoSyncEnabled = checked
    }
}
