import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Third page: the desktop widget, a folder of cards on the desktop above a dock.
OnboardingPageLayout {
    id: page
    objectName: "onboarding.page.widget"
    title: "onboarding.widget.mac.title"
    bodyText: "onboarding.widget.mac.body"
    mascot: "CatFull"
    mascotPose: "draped"
    mascotHeadHeight: 40

    illustration: MockCard {
        padding: 14
        Rectangle {
            id: desktop
            width: 288
            height: 200
            radius: 12
            border.width: 2
            border.color: Qt.rgba(1, 1, 1, 0.2)
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: "#5A6478" }
                GradientStop { position: 1; color: "#242A36" }
            }
            opacity: reveal.progress
            scale: reveal.scaleValue
            transform: Translate { y: reveal.offsetValue }
            OnboardingReveal { id: reveal; isActive: page.isActive; delay: 0.2; fromScale: 0.94; fromOffsetY: 10 }

            OnboardingMockWidget {
                x: 12; y: 12
                width: 196
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: dock.implicitWidth + 16
                height: 34
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.22)
                border.color: Qt.rgba(1, 1, 1, 0.35)
                border.width: 0.5
                Row {
                    id: dock
                    anchors.centerIn: parent
                    spacing: 6
                    Repeater {
                        model: 5
                        Rectangle { width: 22; height: 22; radius: 6; color: Qt.rgba(1, 1, 1, 0.45) }
                    }
                }
            }
        }
    }
}
