import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The account pane: the summary, or the details page of the signed-in account. Any change
// of the signed-in account goes back to the summary.
Item {
    id: root
    objectName: "settings.account"
    required property SettingsEnvironment environment
    required property SettingsViewModel model
    property bool showingAccountDetails: false
    readonly property bool detailsShown: showingAccountDetails && model.accountState === "signedIn"

    Connections {
        target: root.model
        // Set once and then only here: a binding on userID would follow the same
        // notification first, and the change would never be seen.
        property string shownUser
        Component.onCompleted: shownUser = root.model.userID
        function onIdentityChanged() {
            if (root.model.userID !== shownUser) {
                shownUser = root.model.userID
                root.showingAccountDetails = false
            }
        }
    }

    SettingsPane {
        anchors.fill: parent
        visible: !root.detailsShown
        AccountSection {
            model: root.model
            onOpenDetails: root.showingAccountDetails = true
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: root.detailsShown
        spacing: 0
        AbstractButton {
            objectName: "settings.account.back"
            Layout.leftMargin: 20
            Layout.topMargin: 16
            Layout.bottomMargin: 4
            Accessible.name: L10n.text("settings.account.header")
            contentItem: Row {
                spacing: 6
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14; height: 14
                    name: "chevron.backward"
                    color: Theme.foreground
                }
                Text {
                    text: L10n.text("settings.account.header")
                    textFormat: Text.PlainText
                    font: AppFont.weighted(AppFont.body, Font.DemiBold)
                    color: Theme.foreground
                }
            }
            background: Item {}
            onClicked: root.showingAccountDetails = false
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: root.detailsShown
            sourceComponent: SettingsPane {
                SettingsSection {
                    AccountIdentityRow {
                        Layout.fillWidth: true
                        text: root.model.identityText
                        enabled: root.model.accountControlsEnabled
                    }
                }
                AccountActionSections {
                    environment: root.environment
                    model: root.model
                }
            }
        }
    }
}
