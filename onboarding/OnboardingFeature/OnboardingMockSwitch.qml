import QtQuick
import Pinora.DesignSystem
import Pinora.OnboardingFeature

// A small on/off switch in the mock permission list.
Rectangle {
    id: root
    property bool on: false
    readonly property var spring: OnboardingLayout.spring(0.3, 0.85)
    width: 28
    height: 16
    radius: 8
    color: on ? Qt.rgba(0.16, 0.79, 0.25, 1) : Qt.rgba(1, 1, 1, 0.22)
    Rectangle {
        width: 13
        height: 13
        radius: 6.5
        y: 1.5
        x: root.on ? root.width - width - 1.5 : 1.5
        color: "white"
        Behavior on x {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: root.spring.durationMs; easing.type: root.spring.type }
        }
    }
}
