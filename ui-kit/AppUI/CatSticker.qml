import QtQuick
import Pinora.DesignSystem

// The waving mascot. It fills the frame it is given and blinks now and then: a random
// wait of 2.4 to 5.2 s, eyes shut for 0.14 s, again. No blinking (and eyes open) while
// reduced motion is on or while less than half of it is in view; a container that
// scrolls sets `isScrolledIntoView`.
Item {
    id: root

    property bool reduceMotion: Theme.reduceMotion
    property bool isScrolledIntoView: true
    property bool eyesClosed: false
    readonly property bool blinking: !reduceMotion && isScrolledIntoView && visible

    implicitWidth: 132
    implicitHeight: 120
    Accessible.ignored: true

    function nextWait() {
        return 2400 + Math.round(Math.random() * 2800)
    }

    // Every change of the key starts over with the eyes open and a fresh wait.
    onBlinkingChanged: {
        eyesClosed = false
        blink.stop()
        if (blinking) {
            blink.interval = nextWait()
            blink.start()
        }
    }
    Component.onCompleted: {
        if (blinking) {
            blink.interval = nextWait()
            blink.start()
        }
    }

    Timer {
        id: blink
        onTriggered: {
            if (!root.blinking) {
                root.eyesClosed = false
                return
            }
            root.eyesClosed = !root.eyesClosed
            interval = root.eyesClosed ? 140 : root.nextWait()
            start()
        }
    }

    BrandImage {
        anchors.fill: parent
        name: root.eyesClosed ? "CatHelloBlinkBare" : "CatHelloBare"
        keepAspect: false
    }
}
