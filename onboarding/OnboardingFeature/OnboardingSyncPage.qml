import QtQuick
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
            height: 132 + 26 + 60

            Item {
                id: centre
                x: parent.width / 2
                y: 26 + 66
            }
            Rectangle {
                id: ring
                width: 132; height: 132
                x: centre.x - 66; y: centre.y - 66
                radius: 66
                color: "transparent"
                border.width: 1.5
                border.color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.35)
                opacity: ringReveal.progress
                scale: ringReveal.scaleValue
                OnboardingReveal { id: ringReveal; isActive: page.isActive; delay: 0.18; fromScale: 0.8; fromOffsetY: 14 }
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
                    width: label.implicitWidth + 12
                    height: 32 + 4 + label.implicitHeight
                    x: centre.x + offset.x - width / 2
                    y: centre.y + offset.y - height / 2 + chipReveal.offsetValue
                    color: OnboardingStyle.panelBackground
                    opacity: chipReveal.progress
                    scale: chipReveal.scaleValue
                    OnboardingReveal { id: chipReveal; isActive: page.isActive
                        delay: 0.34 + 0.12 * chip.index; fromScale: 0.86; fromOffsetY: 6 }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: chip.index === 1 ? 30 : 16
                        height: chip.index === 1 ? 20 : 28
                        y: 2
                        radius: 4
                        color: "transparent"
                        border.color: Theme.catFur
                        border.width: 1.5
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
