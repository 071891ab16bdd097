import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// What auto-paste may do: granted, or what is missing with the way to give it. Without
// XTest (a Wayland session) there is nothing to allow here: the text says how to run
// under X11, and only the re-check is offered.
ColumnLayout {
    id: root
    objectName: "autoPaste.permission"
    property string permission: "granted"
    signal request()
    signal recheck()

    readonly property bool granted: permission === "granted"
    readonly property bool review: permission === "needsReview"
    spacing: 6

    RowLayout {
        spacing: 6
        SymbolIcon {
            width: 14; height: 14
            name: root.granted ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
            color: root.granted ? "#34C759" : "#FF9500"
        }
        Text {
            objectName: "autoPaste.permission.state"
            text: L10n.text(root.granted ? "settings.autoPaste.granted"
                            : root.review ? "settings.autoPaste.reviewPermission"
                            : "settings.autoPaste.needsPermission")
            textFormat: Text.PlainText
            font: root.granted ? AppFont.detail : AppFont.weighted(AppFont.detail, Font.Medium)
            color: Theme.foreground
        }
    }
    Text {
        Layout.fillWidth: true
        visible: !root.granted
        text: L10n.text(root.review ? "settings.autoPaste.reviewHowTo" : "settings.autoPaste.howTo")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppFont.explanation
        color: Theme.secondaryForeground
    }
    RowLayout {
        visible: !root.granted
        spacing: 12
        Button {
            objectName: "autoPaste.permission.openSettings"
            visible: !root.review
            text: L10n.text("settings.autoPaste.grant")
            onClicked: root.request()
        }
        Button {
            objectName: "autoPaste.permission.recheck"
            flat: true
            text: L10n.text("settings.autoPaste.recheck")
            onClicked: root.recheck()
        }
    }
}
