import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Six stars around the sign-in cat, each twinkling on its own rhythm once the cat has
// risen; lit and still under reduced motion, dim when not active. They rest while their
// window is minimized or hidden.
Item {
    id: root
    property bool isActive: false
    readonly property bool twinkles: isActive && presence.shows
    property real delay: 0.85
    Accessible.ignored: true
    enabled: false

    WindowPresence { id: presence }

    Repeater {
        model: 6
        SymbolIcon {
            id: glyph
            required property int index
            readonly property var spark: OnboardingLayout.spark(index)
            readonly property point centre: OnboardingLayout.sparkCentre(index, root.width, root.height)
            property bool lit: false
            width: OnboardingLayout.sparkFontSize(index, root.height)
            height: width
            x: centre.x - width / 2
            y: centre.y - height / 2
            name: "sparkle"
            color: spark.brandTint ? Theme.catFur : OnboardingStyle.foreground
            opacity: lit ? 1 : 0.05
            scale: lit ? 1 : 0.6

            function update() {
                twinkle.stop()
                lit = false
                if (!root.twinkles)
                    return
                if (Theme.reduceMotion)
                    lit = true
                else
                    twinkle.start()
            }
            Component.onCompleted: update()
            Connections {
                target: root
                function onTwinklesChanged() { glyph.update() }
            }

            SequentialAnimation {
                id: twinkle
                PauseAnimation { duration: (root.delay + glyph.spark.offset) * 1000 }
                SequentialAnimation {
                    loops: Animation.Infinite
                    ParallelAnimation {
                        NumberAnimation { target: glyph; property: "opacity"; to: 1
                            duration: glyph.spark.period * 1000; easing.type: Easing.InOutQuad }
                        NumberAnimation { target: glyph; property: "scale"; to: 1
                            duration: glyph.spark.period * 1000; easing.type: Easing.InOutQuad }
                    }
                    ParallelAnimation {
                        NumberAnimation { target: glyph; property: "opacity"; to: 0.05
                            duration: glyph.spark.period * 1000; easing.type: Easing.InOutQuad }
                        NumberAnimation { target: glyph; property: "scale"; to: 0.6
                            duration: glyph.spark.period * 1000; easing.type: Easing.InOutQuad }
                    }
                }
            }
        }
    }
}
