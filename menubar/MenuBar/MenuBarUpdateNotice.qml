import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// A newer Pinora is out; the button shows what it brings.
Rectangle {
    id: root
    signal show()

    implicitHeight: visible ? row.implicitHeight + 16 : 0
    radius: 8
    color: Qt.rgba(Theme.catInk.r, Theme.catInk.g, Theme.catInk.b, 0.12)

    RowLayout {
        id: row
        x: 8; y: 8
        width: root.width - 16
        spacing: 8
        SymbolIcon { width: 14; height: 14; name: "arrow.down.app"; color: Theme.catInk }
        Text {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: L10n.text("menubar.update.available")
            font: AppFont.weighted(AppFont.caption, Font.Medium)
            color: Theme.foreground
        }
        PanelButton {
            objectName: "menubar.update.show"
            text: L10n.text("menubar.update.show")
            onClicked: root.show()
        }
    }
}
