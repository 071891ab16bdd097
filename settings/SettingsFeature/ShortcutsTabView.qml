import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The shortcuts pane: every shortcut by group with its recorder, and restoring all
// defaults after a confirmation.
SettingsPane {
    id: root
    objectName: "settings.shortcuts"
    required property SettingsEnvironment environment
    required property var hostWindow
    readonly property ShortcutsTab tab: root.environment.makeShortcutsTab(root)

    Component.onCompleted: if (tab) tab.attachWindow(root.hostWindow)

    Repeater {
        model: root.tab ? root.tab.groups : []
        delegate: SettingsSection {
            required property var modelData
            header: modelData.title
            Repeater {
                model: modelData.recorders
                delegate: ShortcutRow {
                    required property var modelData
                    recorder: modelData
                }
            }
        }
    }

    SettingsSection {
        footer: L10n.text("shortcuts.footer")
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "shortcuts.resetAll.globalKept"
                Layout.fillWidth: true
                visible: root.tab !== null && root.tab.resetKeptGlobal
                text: root.tab ? root.tab.resetKeptGlobalText : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppFont.caption
                color: "#FF9500"
            }
            Item { Layout.fillWidth: true; visible: !(root.tab !== null && root.tab.resetKeptGlobal) }
            Button {
                objectName: "shortcuts.resetAll"
                text: L10n.text("shortcuts.resetAll")
                enabled: root.tab !== null && root.tab.canResetAll
                onClicked: root.tab.requestResetAll()
            }
        }
    }

    SettingsAlert {
        objectName: "shortcuts.resetAll.confirm"
        title: L10n.text("shortcuts.resetAll.confirm")
        visible: root.tab !== null && root.tab.confirmingReset
        onClosed: if (root.tab) root.tab.confirmingReset = false
        Button {
            objectName: "shortcuts.resetAll.confirm.reset"
            text: L10n.text("shortcuts.resetAll")
            palette.buttonText: "#FF3B30"
            onClicked: root.tab.resetAll()
        }
        Button {
            text: L10n.text("common.cancel")
            onClicked: root.tab.confirmingReset = false
        }
    }
}
