import QtQuick
import Pinora.DesignSystem

// One drawn key cap with its label, on a hard shadow `shadowOffset` points below it.
Item {
    id: root

    property string label
    property real shadowOffset: 1
    property font font: Theme.subheadlineFont

    implicitWidth: Math.max(implicitHeight, caption.implicitWidth + 12)
    implicitHeight: caption.implicitHeight + 6
    Accessible.role: Accessible.StaticText
    Accessible.name: root.label

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: root.shadowOffset
        anchors.bottomMargin: -root.shadowOffset
        radius: 5
        color: Theme.keycapShadow
    }
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: Theme.keycap
    }
    Text {
        id: caption
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font: root.font
        color: Theme.dark ? "white" : "#1D1D1F"
        Accessible.ignored: true
    }
}
