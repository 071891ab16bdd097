import QtQuick
import Pinora.DesignSystem

// The paper-sticker surface of a card: paper with a band of the card's tint fading down
// from the top, an outline (the accent ink, 2 points, when highlighted; else the tint at
// 30 %, 1 point) and a soft shadow that deepens when highlighted. The card's content
// goes inside.
Item {
    id: root

    property color tint: Theme.catInk
    property bool isHighlighted: false
    property real cornerRadius: 20
    property real bandHeight: 56
    // Pictures drawn in one appearance whatever the desktop's give their own paper.
    property color paper: Theme.stickerPaper
    default property alias content: inside.data

    SoftShadow {
        anchors.fill: parent
        radius: root.cornerRadius
        blur: root.isHighlighted ? 14 : 9
        offsetY: root.isHighlighted ? 7 : 4
        color: Qt.rgba(0, 0, 0, root.isHighlighted ? 0.28 : 0.18)
    }

    Rectangle {
        id: paper
        anchors.fill: parent
        radius: root.cornerRadius
        color: root.paper
    }

    // The band keeps the paper's rounded top corners: a rounded rectangle taller than
    // the band, cut off at the band's height.
    Item {
        width: parent.width
        height: Math.min(root.bandHeight, parent.height)
        clip: true
        Rectangle {
            readonly property real extra: root.cornerRadius
            width: parent.width
            height: root.bandHeight + extra
            radius: root.cornerRadius
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.2) }
                GradientStop {
                    position: root.bandHeight / (root.bandHeight + root.cornerRadius)
                    color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0)
                }
            }
        }
    }

    Item {
        id: inside
        anchors.fill: parent
    }

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: "transparent"
        border.width: root.isHighlighted ? 2 : 1
        border.color: root.isHighlighted ? Theme.catInk
                                         : Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.3)
    }
}
