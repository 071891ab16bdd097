import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The summary of the account: who is signed in with the automatic-sync switch, the
// progress and recovery of a sign-out, or the way to sign in; and the maintenance notice.
SettingsSection {
    id: root
    required property SettingsViewModel model
    readonly property string state: model.accountState
    signal openDetails()

    header: L10n.text("settings.account.header")

    // Signed in.
    AbstractButton {
        objectName: "settings.account.details"
        Layout.fillWidth: true
        visible: root.state === "signedIn"
        enabled: root.model.accountControlsEnabled
        implicitHeight: 28
        Accessible.name: root.model.identityText
        contentItem: RowLayout {
            AccountIdentityRow {
                Layout.fillWidth: true
                text: root.model.identityText
                enabled: root.model.accountControlsEnabled
            }
            SymbolIcon {
                width: 14; height: 14
                name: "chevron.forward"
                color: Theme.secondaryForeground
                Accessible.ignored: true
            }
        }
        background: Item {}
        onClicked: root.openDetails()
    }
    // Clean-up failed.
    ColumnLayout {
        objectName: "settings.account.cleanup"
        Layout.fillWidth: true
        visible: root.state === "cleanupFailed"
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: L10n.text("settings.account.cleanupFailed")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppFont.explanation
            color: Theme.secondaryForeground
        }
        Button {
            objectName: "settings.account.cleanupRetry"
            text: L10n.text("settings.account.cleanupRetry")
            enabled: root.model.canRetryCleanup
            onClicked: root.model.retryCleanup()
        }
    }
    // Signing out.
    RowLayout {
        objectName: "settings.account.signingOut"
        visible: root.state === "signingOut"
        BusySpinner { busy: parent.visible; implicitWidth: 22; implicitHeight: 22 }
        Text {
            text: L10n.text("settings.account.signingOut")
            textFormat: Text.PlainText
            font: AppFont.body
            color: Theme.secondaryForeground
        }
    }
    // Signed out.
    Button {
        objectName: "settings.account.login"
        visible: root.state === "signedOut"
        text: L10n.text("settings.account.login")
        icon.name: "avatar-default"
        onClicked: root.model.requestLogin()
    }
    AutoSyncToggle {
        Layout.fillWidth: true
        visible: root.state === "signedIn" || root.state === "signedOut"
        enabled: root.model.accountControlsEnabled
        model: root.model
    }

    footerItems: [
        RowLayout {
            objectName: "settings.account.maintenance"
            Layout.fillWidth: true
            visible: root.model.showsMaintenance
            spacing: 6
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                width: 14; height: 14
                name: "wrench.and.screwdriver"
                color: Theme.secondaryForeground
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: root.model.maintenanceText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppFont.caption
                    color: Theme.secondaryForeground
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.text("settings.account.maintenanceFooter")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppFont.caption
                    color: Theme.secondaryForeground
                }
            }
        },
        // Under the maintenance notice.
        Text {
            objectName: "settings.account.loginFooter"
            Layout.fillWidth: true
            visible: root.model.showsLoginFooter
            text: L10n.text("settings.account.loginFooter")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppFont.caption
            color: Theme.secondaryForeground
        }
    ]
}
