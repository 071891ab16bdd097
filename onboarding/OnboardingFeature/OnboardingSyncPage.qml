import QtQuick
import QtQuick.Shapes
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Fourth page: the cards in step on every device, a turning ring with the devices on it.
OnboardingPageLayout {
    id: page
    objectName: "onboarding.page.sync"
    title: "onboarding.sync.title"
    bodyText: "onboarding.sync.body"
    mascot: "CatHelloBare"
    mascotPose: "peeking"
    mascotHeadHeight: 40
    mascotBlinkImage: "CatHelloBlinkBare"

    illustration: MockCard {
        padding: 14
        Item {
            width: 132 + 2 * 22 + 80
            height: 132 + 26

            Item {
                id: centre
                x: parent.width / 2
                y: 26 + 66
            }
            // Dashed, so that its turn can be seen.
            Shape {
                id: ring
                objectName: "onboarding.mock.ring"
                width: 132; height: 132
                x: centre.x - 66; y: centre.y - 66
                opacity: ringReveal.progress
                scale: ringReveal.scaleValue
                transform: Translate { y: ringReveal.offsetValue }
                OnboardingReveal { id: ringReveal; isActive: page.isActive; delay: 0.18; fromScale: 0.8; fromOffsetY: 14 }
                ShapePath {
                    fillColor: "transparent"
                    strokeColor: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.35)
                    strokeWidth: 1.5
                    strokeStyle: ShapePath.DashLine
                    // 5 points on, 5 off; the pattern counts in line widths.
                    dashPattern: [5 / 1.5, 5 / 1.5]
                    PathAngleArc {
                        centerX: 66; centerY: 66
                        radiusX: 66 - 0.75; radiusY: 66 - 0.75
                        startAngle: -90
                        sweepAngle: 360
                    }
                }
                RotationAnimation on rotation {
                    running: page.moving && !Theme.reduceMotion
                    from: 0; to: 360; duration: 14000; loops: Animation.Infinite
                    onRunningChanged: if (!running) ring.rotation = 0
                }
            }
            SymbolIcon {
                id: arrows
                width: 24; height: 24
                x: centre.x - 12; y: centre.y - 12
                name: "arrow.triangle.2.circlepath"
                color: Theme.catFur
                opacity: symbolReveal.progress
                scale: symbolReveal.scaleValue
                transform: Translate { y: symbolReveal.offsetValue }
                OnboardingReveal { id: symbolReveal; isActive: page.isActive; delay: 0.26; fromScale: 0.7; fromOffsetY: 14 }
                RotationAnimation on rotation {
                    running: page.moving && !Theme.reduceMotion
                    from: 0; to: 360; duration: 4500; loops: Animation.Infinite
                    onRunningChanged: if (!running) arrows.rotation = 0
                }
            }
            Repeater {
                model: ["onboarding.mock.deviceiPhone", "onboarding.mock.deviceMac",
                        "onboarding.mock.deviceAndroid"]
                Rectangle {
                    id: chip
                    required property string modelData
                    required property int index
                    readonly property point offset: OnboardingLayout.syncChipOffset(index)
                    width: Math.max(32, label.implicitWidth) + 12
                    height: 32 + 4 + label.implicitHeight
                    x: centre.x + offset.x - width / 2
                    y: centre.y + offset.y - height / 2 + chipReveal.offsetValue
                    color: OnboardingStyle.panelBackground
                    opacity: chipReveal.progress
                    scale: chipReveal.scaleValue
                    OnboardingReveal { id: chipReveal; isActive: page.isActive
                        delay: 0.34 + 0.12 * chip.index; fromScale: 0.86; fromOffsetY: 6 }
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 32; height: 32
                        name: ["iphone", "laptopcomputer", "candybarphone"][chip.index]
                        color: Theme.catFur
                    }
                    Text {
                        id: label
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: L10n.text(chip.modelData)
                        textFormat: Text.PlainText
                        font: AppFont.caption
                        color: Qt.rgba(1, 1, 1, 0.6)
                    }
                }
            }
        }
    }
}
