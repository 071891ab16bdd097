import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl

// A main-menu item that shows its shortcut at the trailing edge ("Ctrl+Shift+N"), as the
// desktop's own menus do; the controls' menu items show only their text.
MenuItem {
    id: control
    property string shortcutText

    contentItem: Item {
        readonly property real indicatorPadding: control.checkable && control.indicator
                                                 ? control.indicator.width + control.spacing : 0
        readonly property color textColor: control.down || control.highlighted
                                           ? control.palette.highlightedText : control.palette.text

        implicitWidth: indicatorPadding + label.implicitWidth
                       + (control.shortcutText.length > 0 ? 28 + keys.implicitWidth : 0)
        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)

        // The text keeps the controls' mnemonic handling: "&&" shows one "&".
        IconLabel {
            id: label
            x: control.mirrored ? parent.width - width - parent.indicatorPadding
                                : parent.indicatorPadding
            width: Math.min(implicitWidth, parent.width - parent.indicatorPadding
                            - (keys.visible ? keys.implicitWidth + 28 : 0))
            height: parent.height
            mirrored: control.mirrored
            display: control.display
            alignment: Qt.AlignLeft | Qt.AlignVCenter
            icon: control.icon
            text: control.text
            font: control.font
            color: parent.textColor
        }

        Text {
            id: keys
            objectName: "shortcutText"
            visible: control.shortcutText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            x: control.mirrored ? 0 : parent.width - width
            text: control.shortcutText
            textFormat: Text.PlainText
            font: control.font
            color: parent.textColor
            opacity: control.enabled ? 0.7 : 0.45
        }
    }
}
