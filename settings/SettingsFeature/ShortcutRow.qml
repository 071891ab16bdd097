import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// One shortcut: its title and explanation, and the recorder at the trailing edge.
RowLayout {
    id: root
    required property ShortcutRecorder recorder
    Layout.fillWidth: true
    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: root.recorder.title
            textFormat: Text.PlainText
            font: AppFont.body
            color: Theme.foreground
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            visible: root.recorder.detail.length > 0
            text: root.recorder.detail
            textFormat: Text.PlainText
            font: AppFont.explanation
            color: Theme.secondaryForeground
            wrapMode: Text.Wrap
        }
    }
    ShortcutRecorderView {
        Layout.alignment: Qt.AlignTop | Qt.AlignRight
        recorder: root.recorder
    }
}
