import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The about pane: the program's icon, name and version, and the support contact.
SettingsPane {
    id: root
    objectName: "settings.about"
    required property SettingsEnvironment environment

    SettingsSection {
        Column {
            Layout.fillWidth: true
            topPadding: 8
            bottomPadding: 8
            spacing: 6
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                source: "qrc:/account/AppIconImage.svg"
                sourceSize: Qt.size(128, 128)
                visible: status === Image.Ready
                Accessible.ignored: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppInfo.displayName
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.title2, Font.DemiBold)
                color: Theme.foreground
            }
            Text {
                objectName: "settings.about.version"
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppInfo.version
                textFormat: Text.PlainText
                font: AppFont.callout
                color: Theme.secondaryForeground
            }
        }
    }
    AboutSection { environment: root.environment; showsVersion: false }
}
