import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// Paste the clipboard into the shown folder, and the way to the main window.
RowLayout {
    id: root
    required property var panel
    spacing: 10

    PanelButton {
        id: paste
        objectName: "menubar.paste"
        enabled: !root.panel.isPasteDisabled
        text: L10n.text("add.paste")
        contentItem: Row {
            spacing: 6
            opacity: paste.enabled ? 1 : 0.5
            PawMark { width: 16; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: paste.text
                font: paste.font
                color: Theme.foreground
            }
        }
        ToolTip.text: L10n.text("add.paste")
        ToolTip.visible: hovered
        onClicked: root.panel.pasteClipboard()
    }
    Item { Layout.fillWidth: true }
    PanelButton {
        objectName: "menubar.openApp"
        flat: true
        text: L10n.text("menubar.openApp")
        onClicked: root.panel.openMainWindow()
    }
    Shortcut {
        enabled: !root.panel.isPasteDisabled && root.panel.pasteSequence.length > 0
        sequence: root.panel.pasteSequence
        onActivated: root.panel.pasteClipboard()
    }
    Shortcut {
        enabled: !root.panel.isPasteDisabled && root.panel.standardPasteSequences.length > 0
        sequences: root.panel.standardPasteSequences
        onActivated: root.panel.pasteClipboard()
    }
}
