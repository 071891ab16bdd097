import QtQuick
import Pinora.DesignSystem

// The tray panel's mascot: the whole cat with its eyes shut, breathing (103 % and back,
// 2.4 s each way) unless reduced motion is on, or its window is minimized or hidden (the
// panel between two openings): the program then wakes for nothing while nobody sees it.
Item {
    id: root

    property bool reduceMotion: Theme.reduceMotion
    readonly property bool windowShows: presence.shows
    readonly property bool breathing: breath.running

    width: 100
    height: width * 0.9
    Accessible.ignored: true

    WindowPresence { id: presence }

    BrandImage {
        id: cat
        anchors.fill: parent
        name: "CatFullBlink"
        transformOrigin: Item.Center
    }

    SequentialAnimation {
        id: breath
        running: !root.reduceMotion && root.visible && root.windowShows
        loops: Animation.Infinite
        NumberAnimation { target: cat; property: "scale"; to: 1.03; duration: 2400; easing.type: Easing.InOutQuad }
        NumberAnimation { target: cat; property: "scale"; to: 1.0; duration: 2400; easing.type: Easing.InOutQuad }
        onStopped: cat.scale = 1.0
    }
}
