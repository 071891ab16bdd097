import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// The cat sitting on an illustration. While its page is current it closes its eyes for
// 0.15 s every 2.75 s; under reduced motion, or without an eyes-closed image, it never does.
Item {
    id: root
    property string image
    property string blinkImage
    property bool isActive: false
    // "peeking", "standing" or "draped".
    property string pose: "peeking"
    property real headHeight: 40
    property bool leadingCorner: false
    property bool eyesClosed: false

    readonly property bool blinks: isActive && blinkImage !== "" && !Theme.reduceMotion
    readonly property real side: pose === "standing" ? 96 : 66

    implicitWidth: pose === "draped" ? 78 : side
    implicitHeight: pose === "draped" ? 72 : headHeight + (pose === "peeking" ? paws.height - 3 : 0)
    Accessible.ignored: true

    onBlinksChanged: {
        eyesClosed = false
        blink.stop()
        if (blinks)
            blink.start()
    }
    Component.onCompleted: if (blinks) blink.start()

    SequentialAnimation {
        id: blink
        loops: Animation.Infinite
        PauseAnimation { duration: 2600 }
        ScriptAction { script: root.eyesClosed = true }
        PauseAnimation { duration: 150 }
        ScriptAction { script: root.eyesClosed = false }
    }

    // Black at 18 %, 6 points soft, 3 points down, behind the cat's outline rather than its
    // box: the head that shows (with the paws under it) or the draped body.
    SoftShadow {
        objectName: "onboarding.mascot.shadow"
        visible: root.pose !== "draped"
        width: root.side * 0.62
        height: root.pose === "peeking" ? root.headHeight + paws.height - 3 : root.headHeight
        anchors.horizontalCenter: parent.horizontalCenter
        radius: Math.min(width, height) / 2
        blur: 6
        offsetY: 3
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    SoftShadow {
        visible: root.pose === "draped"
        x: 39 - width / 2
        y: 36 - height / 2
        width: 62
        height: 56
        rotation: root.leadingCorner ? 28 : -28
        radius: 24
        blur: 6
        offsetY: 3
        color: Qt.rgba(0, 0, 0, 0.18)
    }

    Item {
        id: head
        visible: root.pose !== "draped"
        width: root.side
        height: root.headHeight
        anchors.horizontalCenter: parent.horizontalCenter
        clip: true
        BrandImage {
            width: root.side
            height: root.side
            name: root.eyesClosed && root.blinkImage !== "" ? root.blinkImage : root.image
        }
    }
    CatPaws {
        id: paws
        visible: root.pose === "peeking"
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.headHeight - 3
    }
    BrandImage {
        visible: root.pose === "draped"
        width: 78
        height: 72
        name: root.image
        rotation: -28
        transform: Scale {
            origin.x: 39
            xScale: root.leadingCorner ? -1 : 1
        }
    }
}
