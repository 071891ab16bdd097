import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// First page: whatever is copied becomes a card, shown as four tiles of different kinds.
OnboardingPageLayout {
    id: page
    objectName: "onboarding.page.copy"
    title: "onboarding.copy.title"
    bodyText: "onboarding.copy.body"
    mascot: "CatHelloBare"
    mascotPose: "standing"
    mascotHeadHeight: 58
    mascotBlinkImage: "CatHelloBlinkBare"

    illustration: MockCard {
        padding: 24
        Grid {
            columns: 2
            rowSpacing: 16
            columnSpacing: 20
            Repeater {
                model: [{ symbol: "text.alignleft", tint: "#CEE8FB" },
                        { symbol: "photo", tint: "#CEFBE8" },
                        { symbol: "link", tint: "#FBF8CE" },
                        { symbol: "doc.richtext", tint: "#C8CBFF" }]
                Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    width: 126
                    height: 108
                    radius: 20
                    color: modelData.tint
                    opacity: reveal.progress
                    scale: reveal.scaleValue
                    transform: Translate { y: reveal.offsetValue }
                    OnboardingReveal {
                        id: reveal
                        isActive: page.isActive
                        delay: 0.18 + 0.08 * tile.index
                        fromScale: 0.88
                        fromOffsetY: 8
                    }
                    SymbolIcon {
                        x: 18; y: 18
                        width: 22; height: 22
                        name: tile.modelData.symbol
                        color: OnboardingStyle.panelBackground
                    }
                }
            }
        }
    }
}
