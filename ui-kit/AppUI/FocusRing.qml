import QtQuick
import Pinora.DesignSystem

// The keyboard's mark on a card: a band of the brand colour along its edge with a thin
// line of the text colour inside it, so that it never reads as the card's own highlight
// (an outline of the accent ink alone) and stands out on light and dark paper. Drawn
// inside the card, where the lists that clip their cells still show it.
Rectangle {
    id: root
    property real cornerRadius: 20

    anchors.fill: parent
    radius: cornerRadius
    color: "transparent"
    border.width: 3
    border.color: Theme.catFur
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: root.border.width
        radius: Math.max(0, root.cornerRadius - root.border.width)
        color: "transparent"
        border.width: 1.5
        border.color: Theme.foreground
    }
}
