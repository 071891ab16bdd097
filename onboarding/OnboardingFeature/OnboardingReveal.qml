import QtQuick
import Pinora.DesignSystem
import Pinora.OnboardingFeature

// An entrance: the owner binds its opacity, scale and offset to `progress`. It plays after
// `delay` each time `isActive` turns true and resets at once when it turns false, so every
// visit to a page plays it again. Under reduced motion the content simply stands there.
Item {
    id: root
    visible: false

    property bool isActive: false
    property real delay: 0
    property real fromScale: 1
    property real fromOffsetY: 0
    property real progress: 0

    readonly property real scaleValue: fromScale + (1 - fromScale) * progress
    readonly property real offsetValue: fromOffsetY * (1 - progress)
    readonly property var spring: OnboardingLayout.spring(0.55, 1.0)

    function update() {
        entrance.stop()
        if (!isActive)
            progress = 0
        else if (Theme.reduceMotion)
            progress = 1
        else
            entrance.start()
    }

    onIsActiveChanged: update()
    Component.onCompleted: update()
    Connections {
        target: Theme
        function onReduceMotionChanged() { root.update() }
    }

    SequentialAnimation {
        id: entrance
        PauseAnimation { duration: Math.max(0, root.delay * 1000) }
        NumberAnimation {
            target: root
            property: "progress"
            to: 1
            duration: root.spring.durationMs
            easing.type: root.spring.type
        }
    }
}
