import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Behind the pages: the header band, the panel below the split line and, on the sign-in
// page, the cat rising out of the panel. The split glides from page to page.
Item {
    id: root
    property real split: 0
    property real mascotHeight: 0
    property real mascotOffsetX: 0
    property bool isLoginPage: false
    // False while the window is away: the sparkles rest.
    property bool shown: true
    property bool risen: false

    readonly property var pageSpring: OnboardingLayout.spring(0.4, 0.85)
    readonly property var riseSpring: OnboardingLayout.spring(0.45, 1.0)
    readonly property var sinkSpring: OnboardingLayout.spring(0.22, 0.85)
    property real cornerRadius: isLoginPage ? OnboardingStyle.panelCornerRadius : 0

    Behavior on split {
        enabled: !Theme.reduceMotion
        NumberAnimation { duration: root.pageSpring.durationMs; easing.type: root.pageSpring.type }
    }
    Behavior on cornerRadius {
        enabled: !Theme.reduceMotion
        NumberAnimation { duration: root.pageSpring.durationMs; easing.type: root.pageSpring.type }
    }

    function updateRise() {
        rise.stop()
        if (isLoginPage && Theme.reduceMotion) {
            riseOffset = 0
            risen = true
        } else if (isLoginPage) {
            // Risen from the arrival on: the sparkles count their own delay from here, so
            // they start about when the cat, after its pause, stands on the split.
            risen = true
            rise.start()
        } else {
            risen = false
            sink.start()
        }
    }
    onIsLoginPageChanged: updateRise()
    Component.onCompleted: {
        riseOffset = isLoginPage ? 0 : 1
        updateRise()
    }

    // 0 when the cat stands on the split, 1 one cat height lower.
    property real riseOffset: 1
    SequentialAnimation {
        id: rise
        PauseAnimation { duration: 400 }
        NumberAnimation { target: root; property: "riseOffset"; to: 0
            duration: root.riseSpring.durationMs; easing.type: root.riseSpring.type }
    }
    NumberAnimation {
        id: sink
        target: root; property: "riseOffset"; to: 1
        duration: root.sinkSpring.durationMs; easing.type: root.sinkSpring.type
    }

    Rectangle {
        anchors.fill: parent
        color: OnboardingStyle.headerBackground
    }

    Item {
        id: mascot
        objectName: "onboarding.loginMascot"
        height: root.mascotHeight
        width: height * OnboardingStyle.mascotAspectRatio
        x: (root.width - width) / 2 + root.mascotOffsetX
        y: Math.max(0, root.split - height) + root.riseOffset * height
        opacity: root.isLoginPage ? 1 : 0
        Accessible.ignored: true
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: root.pageSpring.durationMs }
        }

        BrandImage { anchors.fill: parent; name: "CatPairPeek" }
        OnboardingSparkles {
            anchors.fill: parent
            isActive: root.risen && root.isLoginPage && root.shown
        }
    }

    Rectangle {
        id: panel
        objectName: "onboarding.panel"
        y: Math.max(0, root.split)
        width: root.width
        height: Math.max(0, root.height - y)
        radius: root.cornerRadius
        color: OnboardingStyle.panelBackground
        // Square bottom corners under the rounded top ones.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.max(0, parent.height - root.cornerRadius)
            color: parent.color
        }
    }
}
