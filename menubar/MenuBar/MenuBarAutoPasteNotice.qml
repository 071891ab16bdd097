import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// What keeps a chosen card from being pasted: auto-paste switched off, no consent, or a
// program holding the keyboard. Takes no room when a paste can happen.
Rectangle {
    id: root
    required property var panel
    readonly property string kind: panel.notice

    visible: kind.length > 0
    implicitHeight: visible ? content.implicitHeight + 16 : 0
    radius: 8
    color: kind === "disabled" ? Qt.rgba(Theme.catInk.r, Theme.catInk.g, Theme.catInk.b, 0.12)
                               : Qt.rgba(1.0, 0.58, 0.0, 0.12)

    ColumnLayout {
        id: content
        x: 8; y: 8
        width: root.width - 16
        spacing: 6

        RowLayout {
            spacing: 6
            PawMark {
                visible: root.kind === "disabled"
                width: 16
                tint: Theme.catInk
            }
            SymbolIcon {
                visible: root.kind !== "disabled"
                width: 14; height: 14
                name: "exclamationmark.triangle.fill"
                color: "#FF9500"
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font: AppFont.weighted(AppFont.caption, Font.Medium)
                color: Theme.foreground
                text: L10n.text(root.kind === "disabled" ? "menubar.autoPaste.disabled"
                                : root.kind === "secureInput" ? "settings.autoPaste.secureInput"
                                : root.panel.permissionName() === "needsReview"
                                  ? "settings.autoPaste.reviewPermission"
                                  : "settings.autoPaste.needsPermission")
            }
        }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font: AppFont.detail
            color: Theme.secondaryForeground
            text: L10n.text(root.kind === "disabled" ? "menubar.autoPaste.disabledHint"
                            : root.kind === "secureInput" ? "settings.autoPaste.secureInputHint"
                            : root.panel.permissionName() === "needsReview"
                              ? "settings.autoPaste.reviewHowTo" : "settings.autoPaste.howTo")
        }
        RowLayout {
            visible: root.kind !== "secureInput"
            spacing: 12
            Item { Layout.fillWidth: root.kind === "disabled" }
            Button {
                objectName: root.kind === "disabled" ? "autoPaste.enable" : "autoPaste.permission.openSettings"
                text: L10n.text(root.kind === "disabled" ? "menubar.autoPaste.enable"
                                : root.panel.permissionName() === "needsReview"
                                  ? "settings.autoPaste.openSettings" : "settings.autoPaste.grant")
                onClicked: root.kind === "disabled" ? root.panel.enableAutoPaste()
                                                    : root.panel.requestAutoPaste()
            }
            Button {
                objectName: "autoPaste.permission.recheck"
                visible: root.kind === "permission"
                flat: true
                text: L10n.text("settings.autoPaste.recheck")
                onClicked: root.panel.refreshAutoPaste()
            }
            Item { Layout.fillWidth: root.kind !== "disabled" }
        }
    }
}
