import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// One explanatory page: the illustration on its mock card with the cat on it, the title and
// text under it in the largest of three sizes that fits, and an optional footer. While the
// pager slides, the illustration travels further than the text and turns a little.
Item {
    id: root

    property string title
    property string bodyText
    property bool isActive: false
    property real parallax: 0
    property string mascot
    property string mascotPose: "peeking"
    property real mascotHeadHeight: 40
    property string mascotBlinkImage
    property bool mascotLeading: false
    property Component illustration
    property bool hasFooter: false
    property Component footer

    // What moves on its own on the page (the cat's blink, a turning ring, a poll) runs
    // while the page is current and its window can be seen; the entrances follow
    // `isActive` alone, so a window brought back from the taskbar does not play them again.
    readonly property bool moving: isActive && presence.shows
    readonly property var geo: OnboardingLayout.page(width, height, hasFooter)
    readonly property real p: Theme.reduceMotion ? 0 : parallax
    // The first of the three text sizes whose text fits the room left, else the smallest.
    readonly property int variant: measure1.height <= geo.textMaxHeight ? 1
                                 : measure2.height <= geo.textMaxHeight ? 2 : 3

    WindowPresence { id: presence }

    OnboardingReveal { id: illustrationReveal; isActive: root.isActive; fromScale: 0.96; fromOffsetY: 12 }
    OnboardingReveal { id: mascotReveal; isActive: root.isActive; delay: 0.5; fromScale: 0.6; fromOffsetY: 6 }
    OnboardingReveal { id: titleReveal; isActive: root.isActive; delay: 0.12; fromOffsetY: 10 }
    OnboardingReveal { id: bodyReveal; isActive: root.isActive; delay: 0.2; fromOffsetY: 10 }
    OnboardingReveal { id: footerReveal; isActive: root.isActive; delay: 0.3; fromOffsetY: 10 }

    Item {
        id: illustrationArea
        x: 24
        y: root.geo.topPadding
        width: root.width - 48
        height: root.geo.illustration

        Item {
            id: illustrationLayer
            anchors.centerIn: parent
            width: art.item ? art.item.width : 0
            height: art.item ? art.item.height : 0
            scale: root.geo.illustrationScale * illustrationReveal.scaleValue
            opacity: illustrationReveal.progress
            Accessible.ignored: true
            transform: [
                Translate { x: root.width * root.p * -0.18; y: illustrationReveal.offsetValue },
                Rotation {
                    origin.x: illustrationLayer.width / 2
                    origin.y: illustrationLayer.height / 2
                    axis { x: 0; y: 1; z: 0 }
                    angle: root.p * 9
                }
            ]

            Loader { id: art; sourceComponent: root.illustration }

            OnboardingMascot {
                id: cat
                image: root.mascot
                blinkImage: root.mascotBlinkImage
                isActive: root.moving
                pose: root.mascotPose
                headHeight: root.mascotHeadHeight
                leadingCorner: root.mascotLeading
                opacity: mascotReveal.progress
                scale: mascotReveal.scaleValue
                x: pose === "standing" ? (illustrationLayer.width - width) / 2
                 : pose === "draped" && leadingCorner ? -12
                 : pose === "draped" ? illustrationLayer.width - width + 12
                 : illustrationLayer.width - width - 22
                y: (pose === "standing" ? -root.mascotHeadHeight
                    : pose === "draped" ? -24 : -40) + mascotReveal.offsetValue
            }
        }
    }

    // The text in the largest size that fits; when even the smallest does not, it scrolls.
    OnboardingScrollFallback {
        id: textBlock
        x: (root.width - width) / 2 + root.width * root.p * -0.08
        y: illustrationArea.y + illustrationArea.height + 28 + root.geo.textTopPadding
        width: Math.min(420, root.width - 48)
        availableHeight: root.geo.textMaxHeight
        flashTrigger: root.isActive
        spacing: 10

        Text {
            objectName: "onboarding.page.title"
            width: parent.width
            text: L10n.text(root.title)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: OnboardingStyle.foreground
            font: AppFont.weighted(root.variant === 1 ? AppFont.onboardingTitle
                                                      : AppFont.onboardingTitleCompact, Font.DemiBold)
            opacity: titleReveal.progress
            transform: Translate { y: titleReveal.offsetValue }
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "onboarding.page.body"
            width: parent.width
            text: L10n.text(root.bodyText)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: OnboardingStyle.foreground
            font: root.variant === 3 ? AppFont.onboardingBodyCompact : AppFont.onboardingBody
            // Extra leading of about 4, 1 and 0 points for the three sizes.
            lineHeight: root.variant === 1 ? 1.2 : root.variant === 2 ? 1.05 : 1.0
            opacity: bodyReveal.progress
            transform: Translate { y: bodyReveal.offsetValue }
        }
    }

    Loader {
        id: footerLoader
        active: root.hasFooter
        sourceComponent: root.footer
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: root.width * root.p * -0.08
        y: textBlock.y + textBlock.height + 28
        opacity: footerReveal.progress
        transform: Translate { y: footerReveal.offsetValue }
    }

    // Measures of the two larger sizes, never shown.
    Column {
        id: measure1
        visible: false
        width: textBlock.width
        spacing: 10
        Text { width: parent.width; wrapMode: Text.Wrap; text: L10n.text(root.title)
               textFormat: Text.PlainText; font: AppFont.weighted(AppFont.onboardingTitle, Font.DemiBold) }
        Text { width: parent.width; wrapMode: Text.Wrap; text: L10n.text(root.bodyText)
               textFormat: Text.PlainText; font: AppFont.onboardingBody
               lineHeight: 1.2 }
    }
    Column {
        id: measure2
        visible: false
        width: textBlock.width
        spacing: 10
        Text { width: parent.width; wrapMode: Text.Wrap; text: L10n.text(root.title)
               textFormat: Text.PlainText; font: AppFont.weighted(AppFont.onboardingTitleCompact, Font.DemiBold) }
        Text { width: parent.width; wrapMode: Text.Wrap; text: L10n.text(root.bodyText)
               textFormat: Text.PlainText; font: AppFont.onboardingBody
               lineHeight: 1.05 }
    }
}
