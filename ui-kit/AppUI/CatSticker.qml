import QtQuick
import Pinora.DesignSystem

// The waving mascot. It fills the frame it is given and blinks now and then: a random
// wait of 2.4 to 5.2 s, eyes shut for 0.14 s, again. No blinking (and eyes open) while
// reduced motion is on, while less than half of it shows in the scrolling `viewport`
// it sits in (when it is given one), or while its window is minimized or hidden.
Item {
    id: root

    property bool reduceMotion: Theme.reduceMotion
    property Flickable viewport: null
    property bool isScrolledIntoView: viewport === null
                                      || shownFraction(viewport.contentX, viewport.contentY,
                                                       viewport.width, viewport.height) >= 0.5
    property bool eyesClosed: false
    // A minimized or hidden window draws nothing: its mascot rests too, so that the
    // program wakes for nothing while nobody can see it.
    readonly property bool windowShows: presence.shows
    readonly property bool blinking: !reduceMotion && isScrolledIntoView && visible && windowShows

    implicitWidth: 132
    implicitHeight: 120
    Accessible.ignored: true

    WindowPresence { id: presence }

    // The share of the sticker inside the viewport; the viewport's scroll position and
    // size are arguments so the binding above follows them.
    function shownFraction(scrollX, scrollY, viewWidth, viewHeight) {
        if (width <= 0 || height <= 0)
            return 0
        const at = mapToItem(viewport, 0, 0)
        const shownWidth = Math.min(viewWidth, at.x + width) - Math.max(0, at.x)
        const shownHeight = Math.min(viewHeight, at.y + height) - Math.max(0, at.y)
        return Math.max(0, shownWidth) * Math.max(0, shownHeight) / (width * height)
    }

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
