import QtQuick
import QtQuick.Shapes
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
        Item {
            id: desktop
            objectName: "onboarding.mock.desktop"
            width: 288
            height: 200
            opacity: reveal.progress
            scale: reveal.scaleValue
            transform: Translate { y: reveal.offsetValue }
            OnboardingReveal { id: reveal; isActive: page.isActive; delay: 0.2; fromScale: 0.94; fromOffsetY: 10 }

            SoftShadow {
                anchors.fill: parent
                radius: 12
                blur: 8
                offsetY: 4
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            // The wallpaper, from the top leading corner to the bottom trailing one.
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0
                        x2: desktop.width; y2: desktop.height
                        GradientStop { position: 0; color: "#5A6478" }
                        GradientStop { position: 1; color: "#242A36" }
                    }
                    startX: 12; startY: 0
                    PathLine { x: desktop.width - 12; y: 0 }
                    PathArc { x: desktop.width; y: 12; radiusX: 12; radiusY: 12 }
                    PathLine { x: desktop.width; y: desktop.height - 12 }
                    PathArc { x: desktop.width - 12; y: desktop.height; radiusX: 12; radiusY: 12 }
                    PathLine { x: 12; y: desktop.height }
                    PathArc { x: 0; y: desktop.height - 12; radiusX: 12; radiusY: 12 }
                    PathLine { x: 0; y: 12 }
                    PathArc { x: 12; y: 0; radiusX: 12; radiusY: 12 }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: "transparent"
                border.width: 2
                border.color: Qt.rgba(1, 1, 1, 0.2)
            }

            OnboardingMockWidget {
                x: 12; y: 12
                width: 196
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: dock.implicitWidth + 16
                height: dock.implicitHeight + 12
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
