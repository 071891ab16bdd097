import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// The list of panes at the window's left edge; labels shrink to 85 % and then truncate on
// their one line.
Rectangle {
    id: root
    required property string selection
    signal selected(string pane)

    color: Theme.dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.03)

    readonly property var rows: [
        { pane: "guides", key: "guide.section.header", symbol: "questionmark.circle" },
        { pane: "account", key: "settings.tab.account", symbol: "person.crop.circle" },
        { pane: "menuBar", key: "settings.tab.menuBar", symbol: "menubar.rectangle" },
        { pane: "shortcuts", key: "settings.tab.shortcuts", symbol: "keyboard" },
        { pane: "about", key: "settings.tab.about", symbol: "info.circle" }
    ]

    Column {
        anchors.fill: parent
        anchors.margins: 10
        anchors.topMargin: 14
        spacing: 2

        Repeater {
            model: root.rows
            delegate: ItemDelegate {
                id: row
                required property var modelData
                readonly property bool current: modelData.pane === root.selection
                objectName: "settings.sidebar." + modelData.pane
                width: parent.width
                height: 30
                padding: 0
                leftPadding: 8
                rightPadding: 8
                focusPolicy: Qt.StrongFocus
                Accessible.name: label.text
                Accessible.role: Accessible.PageTab
                Accessible.selected: current
                background: Rectangle {
                    radius: 6
                    color: row.current ? Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.28)
                         : row.hovered ? Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.06)
                         : "transparent"
                }
                contentItem: Row {
                    spacing: 8
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16; height: 16
                        name: row.modelData.symbol
                        color: Theme.foreground
                    }
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.width - row.leftPadding - row.rightPadding - 24
                        text: L10n.text(row.modelData.key)
                        textFormat: Text.PlainText
                        font: AppFont.body
                        color: Theme.foreground
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        fontSizeMode: Text.HorizontalFit
                        minimumPointSize: Math.max(1, AppFont.body.pointSize * 0.85)
                        minimumPixelSize: Math.max(1, Math.floor(AppFont.body.pixelSize * 0.85))
                    }
                }
                onClicked: root.selected(modelData.pane)
            }
        }
    }
}
