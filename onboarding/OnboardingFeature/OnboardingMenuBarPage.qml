import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Second page: the tray with Pinora's icon and, hanging from it, the panel with six sample
// cards and their keys. The sizes are the real panel's at 73/120 of its size.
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
            id: art
            // The panel's 480 points at 73/120.
            readonly property real unit: 73 / 120
            readonly property color panelColour: Qt.rgba(0.22, 0.22, 0.22, 1)
            width: 292
            spacing: 0

            // The tray: Pinora's icon highlighted among the desktop's own.
            Rectangle {
                objectName: "onboarding.mock.strip"
                width: parent.width
                height: 24
                radius: 7
                color: Qt.rgba(1, 1, 1, 0.13)
                opacity: stripReveal.progress
                scale: stripReveal.scaleValue
                transform: Translate { y: stripReveal.offsetValue }
                OnboardingReveal {
                    id: stripReveal
                    objectName: "onboarding.mock.stripReveal"
                    isActive: page.isActive
                    delay: 0.18
                    fromOffsetY: -8
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 10
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        width: 19; height: 19
                        radius: 5
                        color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.18)
                        PawMark { anchors.centerIn: parent; width: 13; foreground: "white" }
                    }
                    // Each 14.5 wide, so that the arrow below points at the icon's centre.
                    Repeater {
                        model: ["wifi", "battery.75percent", "magnifyingglass"]
                        SymbolIcon {
                            required property string modelData
                            Layout.preferredWidth: 14.5
                            Layout.preferredHeight: 10
                            name: modelData
                            color: OnboardingMock.tertiary
                        }
                    }
                }
            }

            Column {
                id: panelGroup
                objectName: "onboarding.mock.panel"
                width: parent.width
                spacing: 0
                opacity: panelReveal.progress
                scale: panelReveal.scaleValue
                transform: Translate { y: panelReveal.offsetValue }
                OnboardingReveal {
                    id: panelReveal
                    objectName: "onboarding.mock.panelReveal"
                    isActive: page.isActive
                    delay: 0.34
                    fromScale: 0.94
                    fromOffsetY: -10
                }

                // The popover's arrow, under the icon.
                Item {
                    width: parent.width
                    height: 7
                    Shape {
                        x: parent.width - 84 - 14
                        width: 14; height: 7
                        ShapePath {
                            strokeColor: "transparent"
                            fillColor: art.panelColour
                            startX: 7; startY: 0
                            PathLine { x: 14; y: 7 }
                            PathLine { x: 0; y: 7 }
                            PathLine { x: 7; y: 0 }
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: panel.implicitHeight + 2 * panel.y
                    SoftShadow {
                        anchors.fill: parent
                        radius: 12
                        blur: 12
                        offsetY: 6
                        color: Qt.rgba(0, 0, 0, 0.45)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: art.panelColour
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.12)
                    }
                    ColumnLayout {
                        id: panel
                        x: 10 * art.unit
                        y: 10 * art.unit
                        width: parent.width - 2 * x
                        spacing: 8 * art.unit

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 5
                            SymbolIcon { Layout.preferredWidth: 9; Layout.preferredHeight: 9; name: "folder.fill"; color: Theme.catFur }
                            Text {
                                text: L10n.text("folder.starter.favorites")
                                textFormat: Text.PlainText
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                            SymbolIcon { Layout.preferredWidth: 6; Layout.preferredHeight: 6; name: "chevron.down"; color: OnboardingMock.secondary }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: L10n.text("menubar.hint")
                                textFormat: Text.PlainText
                                font.pixelSize: 8
                                color: OnboardingMock.tertiary
                            }
                        }

                        Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(1, 1, 1, 0.12) }

                        Grid {
                            id: cards
                            Layout.alignment: Qt.AlignHCenter
                            columns: 3
                            spacing: 10 * art.unit
                            Repeater {
                                model: OnboardingMock.menuBarCards()
                                MockPanelCard {
                                    width: (panel.width - 2 * cards.spacing) / 3
                                    height: 124 * art.unit
                                    cornerRadius: 14 * art.unit
                                }
                            }
                        }

                        Rectangle { Layout.fillWidth: true; height: 1; color: Qt.rgba(1, 1, 1, 0.12) }

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Rectangle {
                                implicitWidth: paste.implicitWidth + 12
                                implicitHeight: paste.implicitHeight + 6
                                radius: 5
                                color: Qt.rgba(1, 1, 1, 0.1)
                                border.width: 0.5
                                border.color: Qt.rgba(1, 1, 1, 0.14)
                                Row {
                                    id: paste
                                    anchors.centerIn: parent
                                    spacing: 3
                                    PawMark { anchors.verticalCenter: parent.verticalCenter; width: 9; tint: "white" }
                                    Text {
                                        text: L10n.text("add.paste")
                                        textFormat: Text.PlainText
                                        font.pixelSize: 8
                                        color: "white"
                                    }
                                }
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: L10n.text("menubar.openApp")
                                textFormat: Text.PlainText
                                font.pixelSize: 8
                                color: Theme.catFur
                            }
                        }
                    }
                }
            }
        }
    }

    // One sample card: its kind's badge, then its title and body, the colour, or the
    // place of a picture; its key at the bottom right.
    component MockPanelCard: StickerCard {
        id: card
        required property var modelData
        readonly property int kind: modelData.kind
        readonly property var badge: OnboardingMock.kindBadge(kind)
        readonly property bool hasText: kind !== OnboardingMock.Image && kind !== OnboardingMock.Colour
        // What the card shows, for a look from outside.
        readonly property string shownTitle: modelData.title === "" ? "" : L10n.text(modelData.title)
        readonly property string shownBody: modelData.bodyIsKey ? L10n.text(modelData.body) : modelData.body
        objectName: "onboarding.mock.card." + modelData.number
        tint: badge.tint
        paper: OnboardingMock.paper
        bandHeight: 24

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 6
            spacing: 3

            Rectangle {
                Layout.preferredWidth: 13
                Layout.preferredHeight: 13
                radius: 4
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(card.badge.tint, 1.18) }
                    GradientStop { position: 1; color: card.badge.tint }
                }
                SymbolIcon { anchors.centerIn: parent; width: 7; height: 7; name: card.badge.symbol; color: "white" }
            }
            Text {
                Layout.fillWidth: true
                visible: card.kind !== OnboardingMock.Image
                text: card.shownTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 9
                font.weight: Font.DemiBold
                color: "white"
            }
            Text {
                Layout.fillWidth: true
                visible: card.hasText
                text: card.shownBody
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 8
                color: OnboardingMock.secondary
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: card.kind === OnboardingMock.Colour
                radius: 5
                color: Theme.catFur
            }
            Text {
                visible: card.kind === OnboardingMock.Colour
                text: card.shownBody
                textFormat: Text.PlainText
                font.pixelSize: 7
                font.family: "monospace"
                color: OnboardingMock.secondary
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: card.kind === OnboardingMock.Image
                radius: 5
                color: Qt.rgba(1, 1, 1, 0.1)
                SymbolIcon { anchors.centerIn: parent; width: 11; height: 11; name: "photo"; color: OnboardingMock.tertiary }
            }
            Item { Layout.fillHeight: true; visible: card.hasText }
        }

        // The key that copies it while the panel is open, as this desktop labels it.
        Rectangle {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            width: key.implicitWidth + 6
            height: key.implicitHeight + 1
            radius: 3
            color: Qt.rgba(1, 1, 1, 0.1)
            Text {
                id: key
                objectName: "onboarding.mock.key"
                anchors.centerIn: parent
                text: "Ctrl+" + card.modelData.number
                textFormat: Text.PlainText
                font.pixelSize: 7
                font.weight: Font.Medium
                font.family: "monospace"
                color: OnboardingMock.secondary
            }
        }
    }
}
