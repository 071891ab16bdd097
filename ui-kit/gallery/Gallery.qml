import QtQuick
import Pinora.DesignSystem
import Pinora.ClipUI
import Pinora.AppUI

// Every view of the kit on one page, to look at in light and dark appearance.
Rectangle {
    id: page

    width: 980
    height: 860
    color: Theme.windowBackground

    component Swatch: Column {
        property color swatch
        property string label
        spacing: 4
        Rectangle {
            width: 96
            height: 40
            radius: 8
            color: parent.swatch
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
        }
        Text { text: parent.label; color: Theme.foreground; font: Theme.subheadlineFont }
    }

    Column {
        x: 20
        y: 16
        spacing: 18

        Row {
            spacing: 12
            Swatch { swatch: Theme.catFur; label: "catFur" }
            Swatch { swatch: Theme.onCatFur; label: "onCatFur" }
            Swatch { swatch: Theme.catInk; label: "catInk" }
            Swatch { swatch: Theme.stickerPaper; label: "stickerPaper" }
            Swatch { swatch: Theme.boardTop; label: "boardTop" }
            Swatch { swatch: Theme.boardBottom; label: "boardBottom" }
            Swatch { swatch: Theme.keycap; label: "keycap" }
            Swatch { swatch: OnboardingStyle.headerBackground; label: "onboarding" }
        }

        Row {
            spacing: 16
            CatBoardBackground {
                width: 300
                height: 230
                SleepingCat {
                    x: 20
                    y: 30
                    width: 120
                    reduceMotion: true
                }
                CatEmptyIllustration {
                    x: 140
                    y: 110
                    width: 150
                }
                PawMark {
                    x: 250
                    y: 16
                    width: 34
                    tint: Theme.catFur
                }
            }
            CatBoardBackground {
                width: 300
                height: 230
                CatEmptyState {
                    anchors.fill: parent
                    title: "guide.menuBar.title"
                    message: "guide.menuBar.summary"
                    reduceMotion: true
                }
            }
            Column {
                spacing: 8
                CatSticker {
                    width: 132
                    height: 120
                    reduceMotion: true
                }
                CatSticker {
                    width: 132
                    height: 100
                    reduceMotion: true
                    eyesClosed: true
                }
            }
            BrandImage {
                name: "CatPairPeek"
                width: 160
                height: 118
            }
        }

        Row {
            spacing: 22
            Item {
                width: 200
                height: 150
                StickerCard {
                    anchors.fill: parent
                    tint: "#007AFF"
                    Text {
                        x: 16
                        y: 16
                        width: parent.width - 32
                        text: "Meeting notes\nBring the slides"
                        color: Theme.foreground
                        font: AppFont.cardText
                        textFormat: Text.PlainText
                    }
                }
                PeekingCat {
                    x: 18
                    y: -peekingCatHeight + 6
                    reduceMotion: true
                }
            }
            StickerCard {
                width: 200
                height: 150
                tint: "#FF9500"
                isHighlighted: true
                CopiedOverlay {
                    anchors.fill: parent
                    text: "Copied"
                }
            }
            StickerCard {
                width: 200
                height: 150
                tint: "#AF52DE"
                CopiedOverlay {
                    anchors.fill: parent
                    symbol: "checkmark.circle.fill"
                    text: "Copied as plain text, ready to paste anywhere you like in another app"
                }
            }
            StickerCard {
                width: 200
                height: 150
                tint: "#8E8E93"
                CopiedOverlay {
                    anchors.fill: parent
                    isInProgress: true
                    reduceMotion: true
                    text: "Downloading…"
                }
            }
        }

        Row {
            spacing: 14
            Rectangle {
                width: 260
                height: 64
                radius: 10
                color: Theme.stickerPaper
                border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                ExtensionClipSwatch {
                    width: 48
                    height: parent.height
                    color: "#2ACCFF"
                }
                Text {
                    x: 60
                    anchors.verticalCenter: parent.verticalCenter
                    text: "#2ACCFF"
                    color: Theme.foreground
                    font: Theme.bodyFont
                }
            }
            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Keycap { label: "Ctrl" }
                Keycap { label: "Alt" }
                Keycap { label: "V" }
            }
            Repeater {
                model: ["text.alignleft", "link", "doc.richtext", "photo", "paintpalette",
                        "square.dashed", "clock", "photo.stack", "folder.fill", "doc.on.doc"]
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    name: modelData
                    color: Theme.foreground
                }
            }
        }

        Column {
            width: 620
            spacing: 0
            ToastBanner {
                width: parent.width
                height: implicitHeight
                message: "Moved 3 cards to Work"
            }
            ToastBanner {
                width: parent.width
                height: implicitHeight
                tone: ToastCenter.Done
                message: "A long message that goes on and on, to see the three-line limit of a finished operation at work in this banner, with more words than fit and then still a few more words to be cut off at the end."
            }
            ToastBanner {
                width: parent.width
                height: implicitHeight
                tone: ToastCenter.Problem
                message: "The card could not be saved. A problem message is never cut, however long it gets, so every word of it stays readable here."
            }
        }
    }
}
