import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// The question a paste into the panel asks when what it found is already saved.
Rectangle {
    id: root
    property string message
    signal cancel()
    signal add()

    implicitHeight: visible ? content.implicitHeight + 16 : 0
    radius: 8
    color: Qt.rgba(Theme.catInk.r, Theme.catInk.g, Theme.catInk.b, 0.12)

    ColumnLayout {
        id: content
        x: 8; y: 8
        width: root.width - 16
        spacing: 3
        Text {
            text: L10n.text("paste.duplicate.title")
            font: AppFont.weighted(AppFont.caption, Font.Medium)
            color: Theme.foreground
        }
        Text {
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: AppFont.detail
            color: Theme.secondaryForeground
        }
        RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            PanelButton { text: L10n.text("common.cancel"); onClicked: root.cancel() }
            PanelButton { text: L10n.text("paste.duplicate.add"); highlighted: true; onClicked: root.add() }
        }
    }
    Shortcut { enabled: root.visible; sequence: "Escape"; onActivated: root.cancel() }
    Shortcut { enabled: root.visible; sequences: ["Return", "Enter"]; onActivated: root.add() }
}
