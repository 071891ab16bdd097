import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The tray panel's shortcut, shown only: it is changed in the shortcuts pane.
SettingsSection {
    id: root
    required property SettingsEnvironment environment
    header: L10n.text("settings.menuBar.shortcut.header")
    footer: L10n.text("settings.menuBar.footer")

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: L10n.text("shortcuts.action.menuBarPanel")
            textFormat: Text.PlainText
            font: AppFont.body
            color: Theme.foreground
        }
        Text {
            objectName: "settings.menuBar.shortcut"
            text: root.environment.menuBarShortcutText
            textFormat: Text.PlainText
            font.family: "monospace"
            font.pointSize: AppFont.body.pointSize
            color: Theme.secondaryForeground
        }
    }
}
