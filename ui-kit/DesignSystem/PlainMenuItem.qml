import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import Pinora.DesignSystem

// A menu item whose text is laid out as plain text, never guessed to be markup: folder
// names come from the user and from other devices, and the controls' own items would draw
// "<b>Work</b>" bold or try to load "<img src=x>". The text keeps the controls' convention
// that "&&" stands for one "&" (callers escape a user's "&" so that it grabs no mnemonic);
// menus here have no mnemonics, so a lone "&" is shown as it stands. A long text is cut at
// the end, and an optional shortcut sits at the trailing edge ("Ctrl+Shift+N"), as the
// desktop's own menus show it. A row may lead with a symbol of the kit's table, drawn in
// the row's text colour.
MenuItem {
    id: control
    property string shortcutText
    // A symbol name of the kit's table, drawn before the text; empty for none.
    property string symbol
    readonly property string shownText: control.text.replace(/&&/g, "&")

    Accessible.name: shownText

    contentItem: Item {
        readonly property real indicatorPadding: control.checkable && control.indicator
                                                 ? control.indicator.width + control.spacing : 0
        readonly property real arrowPadding: control.subMenu && control.arrow
                                             ? control.arrow.width + control.spacing : 0
        readonly property real iconSpace: icon.visible ? icon.width + control.spacing
                                        : symbolIcon.visible ? symbolIcon.width + control.spacing : 0
        readonly property color textColor: control.down || control.highlighted
                                           ? control.palette.highlightedText : control.palette.text

        implicitWidth: indicatorPadding + arrowPadding + iconSpace
                       + Math.min(label.implicitWidth, 420)
                       + (keys.visible ? 28 + keys.implicitWidth : 0)
        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight, icon.visible ? icon.height : 0,
                                 symbolIcon.visible ? symbolIcon.height : 0)

        IconImage {
            id: icon
            visible: control.symbol.length === 0
                     && (control.icon.source.toString().length > 0 || control.icon.name.length > 0)
            x: control.mirrored ? parent.width - width - parent.indicatorPadding : parent.indicatorPadding
            anchors.verticalCenter: parent.verticalCenter
            source: control.icon.source
            name: control.icon.name
            color: control.icon.color
            sourceSize: Qt.size(control.icon.width, control.icon.height)
            width: control.icon.width
            height: control.icon.height
        }

        SymbolIcon {
            id: symbolIcon
            objectName: "menuItemSymbol"
            visible: control.symbol.length > 0
            x: control.mirrored ? parent.width - width - parent.indicatorPadding : parent.indicatorPadding
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: control.symbol
            color: parent.textColor
            opacity: control.enabled ? 1 : 0.45
        }

        Text {
            id: label
            objectName: "menuItemText"
            readonly property real start: parent.indicatorPadding + parent.iconSpace
            x: control.mirrored ? parent.width - width - start : start
            width: Math.max(0, Math.min(implicitWidth, parent.width - start - parent.arrowPadding
                                        - (keys.visible ? keys.implicitWidth + 28 : 0)))
            anchors.verticalCenter: parent.verticalCenter
            text: control.shownText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            font: control.font
            color: parent.textColor
            // Menus set one text colour for every state, so a command that cannot run now is
            // told apart by its weight alone.
            opacity: control.enabled ? 1 : 0.45
        }

        Text {
            id: keys
            objectName: "shortcutText"
            visible: control.shortcutText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            x: control.mirrored ? parent.arrowPadding : parent.width - width - parent.arrowPadding
            text: control.shortcutText
            textFormat: Text.PlainText
            font: control.font
            color: parent.textColor
            opacity: control.enabled ? 0.7 : 0.35
        }
    }
}
