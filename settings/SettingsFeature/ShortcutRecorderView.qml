import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The recorder's button with the combination (or the recording prompt), the reset button
// while the action has the user's own combination, and the hint line under them.
ColumnLayout {
    id: root
    required property ShortcutRecorder recorder
    spacing: 3

    RowLayout {
        Layout.alignment: Qt.AlignRight
        spacing: 8
        AbstractButton {
            id: record
            objectName: "shortcuts.record." + root.recorder.action
            // Reached with Tab and pressed with Space like any button; while it records,
            // the keys go to the recording instead.
            focusPolicy: Qt.StrongFocus
            implicitWidth: Math.max(96, label.implicitWidth + 16)
            implicitHeight: label.implicitHeight + 6
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: L10n.text(root.recorder.isRecording ? "shortcuts.recording.help"
                                                              : "shortcuts.record.help")
            Accessible.name: root.recorder.isRecording
                             ? L10n.text("shortcuts.recording.help")
                             : L10n.format("shortcuts.record.a11y %@", [root.recorder.displayText])
            background: Rectangle {
                radius: 6
                color: root.recorder.isRecording
                       ? Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.12)
                       : Theme.windowBackground
                border.width: record.visualFocus ? 2 : root.recorder.isRecording ? 1.5 : 1
                border.color: root.recorder.isRecording || record.visualFocus
                              ? Theme.catFur
                              : Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.2)
            }
            contentItem: Text {
                id: label
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: root.recorder.isRecording ? L10n.text("shortcuts.recording")
                                                : root.recorder.displayText
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pointSize: AppFont.body.pointSize
                color: root.recorder.isRecording ? Theme.catFur : Theme.foreground
            }
            onClicked: root.recorder.toggleRecording()
        }
        Item {
            implicitWidth: 16
            implicitHeight: 16
            ToolButton {
                objectName: "shortcuts.reset." + root.recorder.action
                anchors.centerIn: parent
                visible: root.recorder.hasOverride
                focusPolicy: Qt.StrongFocus
                padding: 0
                width: 20; height: 20
                ToolTip.visible: hovered
                ToolTip.text: L10n.text("shortcuts.reset.help")
                Accessible.name: L10n.text("shortcuts.reset.help")
                contentItem: SymbolIcon {
                    name: "arrow.uturn.backward"
                    color: Theme.secondaryForeground
                }
                onClicked: root.recorder.restoreDefault()
            }
        }
    }
    Text {
        objectName: "shortcuts.hint." + root.recorder.action
        Layout.alignment: Qt.AlignRight
        Layout.maximumWidth: 260
        visible: text.length > 0
        text: root.recorder.hintLine
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        font: AppFont.caption
        color: "#FF9500"
    }
}
