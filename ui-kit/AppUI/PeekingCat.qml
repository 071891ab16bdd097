import QtQuick
import Pinora.DesignSystem

// The cat that peeks over the card grid's top-leading corner: the top 44 points of a
// 70-point cat with its paws 3 points over the cut edge. Clicks pass through to the
// cards beneath.
Item {
    id: root

    // How much of the cat shows above its paws; the grid lifts it by this much.
    readonly property real peekingCatHeight: 44
    property bool reduceMotion: Theme.reduceMotion

    width: 70
    implicitHeight: column.implicitHeight
    height: implicitHeight
    enabled: false
    Accessible.ignored: true

    // Behind the head and paws only, so the corners of the cat's box cast nothing.
    SoftShadow {
        x: 12
        y: 12
        width: 46
        height: root.height - 14
        radius: width / 2
        blur: 5
        offsetY: 3
        color: Qt.rgba(0, 0, 0, 0.18)
    }

    Column {
        id: column
        width: parent.width
        spacing: -3

        Item {
            width: 70
            height: root.peekingCatHeight
            clip: true
            CatSticker {
                width: 70
                height: 70
                reduceMotion: root.reduceMotion
            }
        }
        CatPaws {
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
