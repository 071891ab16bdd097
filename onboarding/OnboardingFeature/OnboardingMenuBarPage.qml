import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Second page: the tray icon and the panel hanging from it, six cards with their keys.
OnboardingPageLayout {
    id: page
    objectName: "onboarding.page.menuBar"
    title: "onboarding.menuBar.title"
    bodyText: "onboarding.menuBar.body"
    mascot: "CatFull"
    mascotPose: "draped"
    mascotHeadHeight: 40
    mascotLeading: true

    illustration: MockCard {
        padding: 14
        Column {
            width: 292
            spacing: 8

            Rectangle {
                width: parent.width
                height: 26
                radius: 7
                color: Qt.rgba(1, 1, 1, 0.08)
                opacity: stripReveal.progress
                transform: Translate { y: stripReveal.offsetValue }
                OnboardingReveal { id: stripReveal; isActive: page.isActive; delay: 0.16; fromOffsetY: -6 }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Rectangle {
                        width: 20; height: 18; radius: 5
                        color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.3)
                        PawMark { anchors.centerIn: parent; width: 12; height: 12; foreground: "white" }
                    }
                    SymbolIcon { width: 14; height: 14; name: "wifi"; color: Qt.rgba(1, 1, 1, 0.5) }
                    SymbolIcon { width: 14; height: 14; name: "magnifyingglass"; color: Qt.rgba(1, 1, 1, 0.5) }
                }
            }

            Rectangle {
                width: parent.width
                height: grid.implicitHeight + 16
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.06)
                border.color: Qt.rgba(1, 1, 1, 0.12)
                opacity: panelReveal.progress
                scale: panelReveal.scaleValue
                transform: Translate { y: panelReveal.offsetValue }
                OnboardingReveal { id: panelReveal; isActive: page.isActive; delay: 0.26; fromScale: 0.94; fromOffsetY: -10 }
                Grid {
                    id: grid
                    anchors.centerIn: parent
                    columns: 3
                    spacing: 8
                    Repeater {
                        model: ["onboarding.mock.promptTitle", "onboarding.mock.brandColor",
                                "onboarding.mock.linkTitle", "onboarding.mock.replyTitle",
                                "onboarding.mock.signatureTitle", "onboarding.mock.promptTitle"]
                        Rectangle {
                            id: cell
                            required property string modelData
                            required property int index
                            width: 86
                            height: 48
                            radius: 8
                            color: "#172A36"
                            Text {
                                x: 7; y: 6
                                width: parent.width - 14
                                elide: Text.ElideRight
                                text: L10n.text(cell.modelData)
                                textFormat: Text.PlainText
                                font.pixelSize: 10
                                font.weight: Font.Medium
                                color: "white"
                            }
                            // This desktop's key labels, not another system's glyphs.
                            Text {
                                objectName: "onboarding.mock.key." + (cell.index + 1)
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 5
                                text: "Ctrl+" + (cell.index + 1)
                                textFormat: Text.PlainText
                                font.pixelSize: 9
                                color: Qt.rgba(1, 1, 1, 0.6)
                            }
                        }
                    }
                }
            }
        }
    }
}
