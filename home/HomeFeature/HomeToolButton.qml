import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// A toolbar button of the home screen: a symbol with an optional title, its help text
// shown as a tool tip and read as its name.
ToolButton {
    id: root

    property string iconName
    property string help

    display: text.length > 0 ? AbstractButton.TextBesideIcon : AbstractButton.IconOnly
    font: AppFont.body
    focusPolicy: Qt.TabFocus
    Accessible.name: help.length > 0 ? help : text
    ToolTip.visible: hovered && help.length > 0
    ToolTip.delay: 600
    ToolTip.text: help

    contentItem: Row {
        spacing: 6
        SymbolIcon {
            name: root.iconName
            color: Theme.foreground
            width: 17
            height: 17
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: root.text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: Theme.foreground
        }
    }
}
