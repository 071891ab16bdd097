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
            // 0 dim, 1 lit; the twinkle moves it between the two. Set, never bound, so
            // that a twinkle stopped half-way leaves nothing of itself behind.
            property real glow: 0
            width: OnboardingLayout.sparkFontSize(index, root.height)
            height: width
            x: centre.x - width / 2
            y: centre.y - height / 2
            name: "sparkle"
            color: spark.brandTint ? Theme.catFur : OnboardingStyle.foreground
            opacity: 0.05 + 0.95 * glow
            scale: 0.6 + 0.4 * glow

            function update() {
                twinkle.stop()
                glow = 0
                if (!root.twinkles)
                    return
                if (Theme.reduceMotion)
                    glow = 1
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
                    NumberAnimation { target: glyph; property: "glow"; to: 1
                        duration: glyph.spark.period * 1000; easing.type: Easing.InOutQuad }
                    NumberAnimation { target: glyph; property: "glow"; to: 0
                        duration: glyph.spark.period * 1000; easing.type: Easing.InOutQuad }
                }
            }
        }
    }
}
