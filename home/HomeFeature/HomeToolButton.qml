import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// A toolbar button of the home screen: a symbol with an optional title, its help text
// shown as a tool tip and read as its name unless it says otherwise.
ToolButton {
    id: root

    property string iconName
    // A picture of its own in place of the symbol (the paste button's), or null.
    property Component image: null
    property string help
    // What a screen reader calls it: its help text where it has one, else its title.
    property string accessibleName: help.length > 0 ? help : text
    // A button that opens a menu may say so with a small chevron after its title.
    property bool showsMenuIndicator: false
    // The one action the toolbar leads to (the selection bar's copy): drawn filled in the
    // brand colour.
    property bool prominent: false
    readonly property color foreground: prominent ? Theme.onCatFur : Theme.foreground

    display: text.length > 0 ? AbstractButton.TextBesideIcon : AbstractButton.IconOnly
    font: AppFont.body
    focusPolicy: Qt.TabFocus
    Accessible.name: accessibleName
    Accessible.description: accessibleName === help ? "" : help
    ToolTip.visible: hovered && help.length > 0
    ToolTip.delay: 600
    ToolTip.text: help

    contentItem: Row {
        spacing: 6
        Loader {
            active: root.image !== null
            visible: active
            sourceComponent: root.image
            anchors.verticalCenter: parent.verticalCenter
        }
        SymbolIcon {
            visible: root.image === null && root.iconName.length > 0
            name: root.iconName
            color: root.foreground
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
            color: root.foreground
        }
        SymbolIcon {
            objectName: "menuIndicator"
            visible: root.showsMenuIndicator
            name: "chevron.down"
            color: root.foreground
            width: 9
            height: 9
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    opacity: enabled ? 1 : 0.45

    background: Rectangle {
        implicitWidth: 30
        implicitHeight: 30
        radius: 7
        visible: root.prominent || root.down || root.hovered || root.visualFocus
        color: root.prominent ? (root.down ? Qt.darker(Theme.catFur, 1.15) : Theme.catFur)
             : root.down ? Qt.rgba(0.5, 0.5, 0.5, 0.28) : Qt.rgba(0.5, 0.5, 0.5, 0.16)
        border.width: root.visualFocus ? 2 : 0
        border.color: Theme.catFur
    }
}
