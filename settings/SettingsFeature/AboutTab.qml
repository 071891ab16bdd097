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
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 6
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                source: "qrc:/account/AppIconImage.svg"
                sourceSize: Qt.size(128, 128)
                visible: status === Image.Ready
                Accessible.ignored: true
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: AppInfo.displayName
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.title2, Font.DemiBold)
                color: Theme.foreground
            }
            Text {
                objectName: "settings.about.version"
                Layout.alignment: Qt.AlignHCenter
                text: AppInfo.version
                textFormat: Text.PlainText
                font: AppFont.callout
                color: Theme.secondaryForeground
            }
        }
    }
    AboutSection { environment: root.environment; showsVersion: false }
}
