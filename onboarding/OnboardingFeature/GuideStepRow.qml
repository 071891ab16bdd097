import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// A numbered step of a guide, with an optional extra view under its explanation.
RowLayout {
    id: root
    property int number: 1
    property string title
    property string detail
    default property alias accessory: extra.data
    // 22 points at the default text size, growing with it.
    readonly property real badgeSize: Math.round(22 * Theme.textScale)
    Layout.fillWidth: true
    spacing: 12

    Rectangle {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: root.badgeSize
        Layout.preferredHeight: root.badgeSize
        radius: width / 2
        color: Theme.catFur
        Accessible.role: Accessible.StaticText
        Accessible.name: L10n.format("a11y.step %lld", [root.number])
        Text {
            anchors.centerIn: parent
            text: root.number
            font: AppFont.weighted(AppFont.detail, Font.Bold)
            color: "white"
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Text {
            objectName: "guide.step" + root.number + ".title"
            Layout.fillWidth: true
            text: root.title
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
        ColumnLayout {
            id: extra
            Layout.fillWidth: true
            Layout.topMargin: children.length > 0 ? 2 : 0
            visible: children.length > 0
        }
    }
}
