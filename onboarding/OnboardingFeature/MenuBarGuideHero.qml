import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// A picture of the tray and its panel at three quarters of its size; nothing in it reacts.
Item {
    id: root
    implicitWidth: 360
    implicitHeight: mock.height * 0.75
    width: implicitWidth
    height: implicitHeight
    enabled: false
    Accessible.ignored: true

    Column {
        id: mock
        width: 480
        scale: 0.75
        transformOrigin: Item.TopLeft
        spacing: 0

        Rectangle {
            width: parent.width
            height: 36
            radius: 8
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.06)
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Rectangle {
                    width: 28; height: 28; radius: 6
                    color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.22)
                    PawMark { anchors.centerIn: parent; width: 18; height: 18 }
                }
                SymbolIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; name: "wifi"; color: Theme.secondaryForeground }
                SymbolIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; name: "battery.75percent"; color: Theme.secondaryForeground }
                SymbolIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; name: "magnifyingglass"; color: Theme.secondaryForeground }
            }
        }
        Item {
            width: parent.width
            height: 8
            Rectangle {
                x: parent.width - 110 - 16 + 4
                y: 4
                width: 11; height: 11
                rotation: 45
                color: Theme.material
            }
        }
        Rectangle {
            width: parent.width
            height: panel.implicitHeight + 20
            radius: 16
            color: Theme.material
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.1)
            Column {
                id: panel
                x: 10; y: 10
                width: parent.width - 20
                spacing: 8
                Item {
                    width: parent.width
                    height: 24
                    Row {
                        spacing: 6
                        anchors.verticalCenter: parent.verticalCenter
                        SymbolIcon { width: 16; height: 16; name: "folder.fill"; color: Theme.catFur }
                        Text { text: L10n.text("folder.starter.favorites"); textFormat: Text.PlainText
                               font: AppFont.weighted(AppFont.body, Font.DemiBold); color: Theme.foreground }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.text("menubar.hint")
                        textFormat: Text.PlainText
                        font: AppFont.subheadline
                        color: Theme.secondaryForeground
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
                Grid {
                    columns: 3
                    spacing: 10
                    Repeater {
                        model: [["onboarding.mock.promptTitle", "onboarding.mock.promptBody"],
                                ["onboarding.mock.brandColor", "#2ACCFF"],
                                ["onboarding.mock.linkTitle", OnboardingMock.linkAddress],
                                ["", ""],
                                ["onboarding.mock.replyTitle", "onboarding.mock.replyBody"],
                                ["onboarding.mock.signatureTitle", "onboarding.mock.signatureBody"],
                                ["onboarding.mock.promptTitle", "onboarding.mock.promptBody"],
                                ["onboarding.mock.linkTitle", OnboardingMock.linkAddress],
                                ["onboarding.mock.replyTitle", "onboarding.mock.replyBody"]]
                        Rectangle {
                            id: cell
                            required property var modelData
                            required property int index
                            width: (panel.width - 20) / 3
                            height: 64
                            radius: 10
                            color: Theme.stickerPaper
                            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
                            BrandImage {
                                visible: cell.index === 3
                                anchors.centerIn: parent
                                width: 44; height: 44
                                name: "CatFull"
                            }
                            Column {
                                visible: cell.index !== 3
                                x: 8; y: 7
                                width: parent.width - 16
                                spacing: 2
                                Text { width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText
                                       text: cell.modelData[0] === "" ? "" : L10n.text(cell.modelData[0]); font: AppFont.weighted(AppFont.detail, Font.DemiBold)
                                       color: Theme.foreground }
                                // A colour code and a web address stay as they are in every language.
                                Text { width: parent.width; elide: Text.ElideRight; textFormat: Text.PlainText
                                       text: cell.modelData[1].startsWith("onboarding.") ? L10n.text(cell.modelData[1])
                                                                                        : cell.modelData[1]
                                       font: AppFont.detail; color: Theme.secondaryForeground }
                            }
                            Text {
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                anchors.margins: 6
                                text: "Ctrl+" + (cell.index + 1)
                                textFormat: Text.PlainText
                                font: AppFont.detail
                                color: Theme.secondaryForeground
                            }
                        }
                    }
                }
                Rectangle { width: parent.width; height: 1; color: Qt.rgba(0.5, 0.5, 0.5, 0.3) }
                Item {
                    width: parent.width
                    height: 26
                    Row {
                        spacing: 6
                        anchors.verticalCenter: parent.verticalCenter
                        PawMark { width: 16; height: 16 }
                        Text { text: L10n.text("add.paste"); textFormat: Text.PlainText; font: AppFont.detail; color: Theme.foreground }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.text("menubar.openApp")
                        textFormat: Text.PlainText
                        font: AppFont.detail
                        color: Theme.catFur
                    }
                }
            }
        }
    }
}
