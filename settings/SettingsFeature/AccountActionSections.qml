import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The account's details: signing out, with its confirmation naming the cards not yet on
// the server and the alert when it failed, and the request to delete the account.
ColumnLayout {
    id: root
    required property SettingsEnvironment environment
    required property SettingsViewModel model
    Layout.fillWidth: true
    spacing: 22
    visible: model.accountState === "signedIn"

    // The sign-out question is this page's: made again (a pane switch, another account), it
    // starts closed, and it goes with the page.
    Component.onCompleted: model.cancelSignOut()
    Component.onDestruction: if (model) model.cancelSignOut()

    SettingsSection {
        Button {
            objectName: "settings.account.signOut"
            text: L10n.text("settings.account.signOut")
            // Red while it can be used; the window's disabled colour otherwise.
            palette.active.buttonText: "#FF3B30"
            palette.inactive.buttonText: "#FF3B30"
            enabled: root.model.canSignOut
            onClicked: root.model.requestSignOut()
        }
        // The last push before the question, and the sign-out after it, take a moment.
        RowLayout {
            objectName: "settings.account.signOutProgress"
            visible: root.model.signOutProgress.length > 0
            spacing: 8
            BusySpinner { busy: parent.visible; implicitWidth: 18; implicitHeight: 18 }
            Text {
                Layout.fillWidth: true
                text: root.model.signOutProgress
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppFont.explanation
                color: Theme.secondaryForeground
            }
        }
    }
    SettingsSection {
        footer: L10n.text("settings.account.deleteRequest.footer")
        Loader {
            Layout.fillWidth: true
            // Made again for another account, so the mail names the one shown.
            active: root.model.userID.length > 0
            sourceComponent: SupportContactRowView {
                id: deletionRow
                titleKey: "settings.account.deleteRequest.button"
                identifier: "settings.account.deleteRequest"
                enabled: root.model.accountControlsEnabled
                row: root.environment.makeDeletionRequestRow(
                         deletionRow, root.model.identityEmail, root.model.userID)
            }
        }
    }

    SettingsAlert {
        objectName: "settings.account.signOutConfirm"
        title: L10n.text("settings.account.signOutConfirm.title")
        message: root.model.signOutMessage
        visible: root.model.confirmingSignOut
        onClosed: root.model.cancelSignOut()
        Button {
            objectName: "settings.account.signOutConfirm.signOut"
            text: L10n.text("settings.account.signOut")
            palette.buttonText: "#FF3B30"
            onClicked: root.model.confirmSignOut()
        }
        Button {
            text: L10n.text("common.cancel")
            onClicked: root.model.cancelSignOut()
        }
    }
    SettingsAlert {
        objectName: "settings.account.signOutFailed"
        title: L10n.text("settings.account.signOutFailed.title")
        message: L10n.text("settings.account.signOutFailed.message")
        visible: root.model.signOutFailed
        onClosed: root.model.dismissSignOutFailed()
        Button {
            text: L10n.text("common.ok")
            onClicked: root.model.dismissSignOutFailed()
        }
    }
}
