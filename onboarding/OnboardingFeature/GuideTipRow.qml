import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// A tip of a guide: an icon on a tinted tile, a title and its explanation.
RowLayout {
    id: root
    // A symbol name, or "pawMark" for the brand's paw.
    property string icon
    property string title
    property string detail
    property color tint: Theme.catFur
    Layout.fillWidth: true
    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 26
        Layout.preferredHeight: 26
        radius: 8
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.14)
        Accessible.ignored: true
        SymbolIcon {
            visible: root.icon !== "pawMark"
            anchors.centerIn: parent
            width: 14; height: 14
            name: root.icon
            color: root.tint
        }
        PawMark {
            visible: root.icon === "pawMark"
            anchors.centerIn: parent
            width: 16; height: 16
            foreground: root.tint
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Text {
            Layout.fillWidth: true
            text: L10n.text(root.title)
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: AppFont.weighted(AppFont.body, Font.DemiBold)
            color: Theme.foreground
        }
        Text {
            Layout.fillWidth: true
            text: L10n.text(root.detail)
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: AppFont.explanation
            color: Theme.secondaryForeground
        }
    }
}
