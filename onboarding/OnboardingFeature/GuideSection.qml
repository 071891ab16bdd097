import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// A titled card of a guide; its rows are 16 points apart.
ColumnLayout {
    id: root
    property string title
    property string symbol
    default property alias rows: card.data
    spacing: 10

    RowLayout {
        spacing: 6
        SymbolIcon { Layout.preferredWidth: 16; Layout.preferredHeight: 16; name: root.symbol; color: Theme.foreground }
        Text {
            text: L10n.text(root.title)
            textFormat: Text.PlainText
            font: AppFont.weighted(AppFont.body, Font.DemiBold)
            color: Theme.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 28
        radius: 14
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
        ColumnLayout {
            id: card
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 16
        }
    }
}
