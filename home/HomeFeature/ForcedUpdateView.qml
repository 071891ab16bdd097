import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// Fills the main window while the backend no longer supports this build. Its one action
// asks the updater to check for updates; there is no way past it.
Rectangle {
    id: root
    objectName: "forcedUpdate"

    // The updater wrapper: isStarted, canCheckForUpdates and checkForUpdates(); null in a
    // program without one, which then offers no button.
    required property QtObject updater

    color: Theme.windowBackground

    Column {
        width: Math.max(0, root.width - 64)
        anchors.centerIn: parent
        spacing: 16

        SymbolIcon {
            name: "arrow.down.app"
            color: palette.highlight
            width: 52
            height: 52
            anchors.horizontalCenter: parent.horizontalCenter
            Accessible.ignored: true
        }

        Text {
            width: parent.width
            text: Strings.text("update.required.title")
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.screenTitle, Font.DemiBold)
            color: Theme.foreground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            width: Math.min(360, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            text: Strings.text("update.required.message")
            textFormat: Text.PlainText
            font: AppFont.button
            color: Theme.secondaryForeground
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Button {
            objectName: "forcedUpdate.check"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.updater !== null && root.updater.isStarted
            enabled: root.updater !== null && root.updater.canCheckForUpdates
            text: Strings.text("update.check.command")
            highlighted: true
            font: AppFont.button
            padding: 10
            leftPadding: 20
            rightPadding: 20
            onClicked: root.updater.checkForUpdates()
        }

        Text {
            width: parent.width
            text: AppInfo.displayName + " " + AppInfo.version
            textFormat: Text.PlainText
            font: AppFont.detail
            color: Theme.secondaryForeground
            opacity: 0.7
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
