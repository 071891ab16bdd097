import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// One section of a settings form: a header, its rows on a rounded background, and a
// footer; header and footer are left out when empty.
ColumnLayout {
    id: root
    property string header
    property string footer
    default property alias rows: content.data
    // Items of the footer, under its text.
    property alias footerItems: footerColumn.data

    Layout.fillWidth: true
    spacing: 6

    Text {
        Layout.leftMargin: 4
        visible: root.header.length > 0
        text: root.header
        textFormat: Text.PlainText
        font: AppFont.weighted(AppFont.detail, Font.DemiBold)
        color: Theme.secondaryForeground
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 20
        radius: 8
        color: Theme.textBackground
        border.width: 1
        border.color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.1)
        ColumnLayout {
            id: content
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 10
        }
    }
    ColumnLayout {
        id: footerColumn
        Layout.fillWidth: true
        Layout.leftMargin: 4
        Layout.rightMargin: 4
        spacing: 6
        Text {
            Layout.fillWidth: true
            visible: root.footer.length > 0
            text: root.footer
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppFont.caption
            color: Theme.secondaryForeground
        }
    }
}
