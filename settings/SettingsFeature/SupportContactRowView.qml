import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// A row that writes to support: the title with an envelope and the address, which turns
// into "Copied" for two seconds after the address went to the clipboard, or says that it
// could not go there; the alert when no mail program takes the mail.
AbstractButton {
    id: root
    required property SupportContactRow row
    required property string titleKey
    required property string identifier

    objectName: identifier
    implicitHeight: 26
    Accessible.name: L10n.text(titleKey)
    onClicked: root.row.open()

    contentItem: RowLayout {
        spacing: 8
        opacity: root.enabled ? 1 : 0.45
        SymbolIcon { width: 16; height: 16; name: "envelope"; color: Theme.foreground }
        Text {
            text: L10n.text(root.titleKey)
            textFormat: Text.PlainText
            font: AppFont.body
            color: Theme.foreground
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: root.identifier + ".address"
            text: root.row.copied ? L10n.text("common.copied")
                  : root.row.copyFailed ? L10n.text("toast.copyFailed") : root.row.address
            textFormat: Text.PlainText
            font: AppFont.detail
            color: root.row.copied ? "#34C759"
                   : root.row.copyFailed ? "#FF9500" : Theme.secondaryForeground
        }
    }
    background: Item {}

    SettingsAlert {
        objectName: root.identifier + ".noMail"
        title: L10n.text("settings.noMail.title")
        message: root.row.noMailMessage
        visible: root.row.showingNoMailAlert
        onClosed: root.row.dismissAlert()
        Button {
            objectName: root.identifier + ".copyEmail"
            text: L10n.text("settings.copyEmail")
            onClicked: root.row.copyAddress()
        }
        Button {
            text: L10n.text("common.cancel")
            onClicked: root.row.dismissAlert()
        }
    }
}
