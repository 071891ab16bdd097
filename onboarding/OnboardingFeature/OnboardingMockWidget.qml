import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// A small picture of the desktop widget: two folder tabs, the tap hint and four cards,
// drawn from fixed samples in the dark appearance.
Item {
    id: root
    height: width / 2.12

    SoftShadow {
        anchors.fill: parent
        radius: 18
        blur: 5
        offsetY: 2
        color: Qt.rgba(0, 0, 0, 0.18)
    }

    // Nothing in it reaches its rounded edge, so nothing needs clipping.
    Rectangle {
        anchors.fill: parent
        radius: 18
        gradient: Gradient {
            GradientStop { position: 0; color: OnboardingMock.boardTop }
            GradientStop { position: 1; color: OnboardingMock.boardBottom }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 5

            // The tabs give way to the hint, which is never cut.
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: ["folder.starter.favorites", "folder.starter.aiPrompts"]
                    Rectangle {
                        id: tab
                        required property string modelData
                        required property int index
                        readonly property bool selected: index === 0
                        Layout.fillWidth: true
                        Layout.preferredWidth: tabText.implicitWidth + 12
                        Layout.maximumWidth: tabText.implicitWidth + 12
                        Layout.minimumWidth: 12
                        implicitHeight: tabText.implicitHeight + 5
                        radius: height / 2
                        color: selected ? Theme.catFur : Qt.rgba(1, 1, 1, 0.16)
                        Text {
                            id: tabText
                            x: 6
                            width: parent.width - 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.text(tab.modelData)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 8
                            font.weight: tab.selected ? Font.Bold : Font.Medium
                            color: tab.selected ? Theme.onCatFur : Qt.rgba(1, 1, 1, 0.9)
                        }
                    }
                }
                Item { Layout.fillWidth: true; Layout.minimumWidth: 4 }
                Row {
                    objectName: "onboarding.mock.tapHint"
                    Layout.minimumWidth: implicitWidth
                    spacing: 2
                    PawMark {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        tint: Qt.rgba(1, 1, 1, 0.75)
                    }
                    Text {
                        text: L10n.text("widget.tapHint")
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font.pixelSize: 8
                        color: Qt.rgba(1, 1, 1, 0.75)
                    }
                }
            }

            GridLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                columns: 2
                rowSpacing: 5
                columnSpacing: 5

                TextCard { title: "onboarding.mock.promptTitle"; body: "onboarding.mock.promptBody" }
                TextCard { title: "onboarding.mock.replyTitle"; body: "onboarding.mock.replyBody" }
                ColourCard {}
                ImageCard {}
            }
        }
    }

    component TextCard: Rectangle {
        id: textCard
        property string title
        property string body
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        radius: 7
        color: OnboardingMock.paper
        border.width: 0.75
        border.color: Qt.rgba(OnboardingMock.blue.r, OnboardingMock.blue.g, OnboardingMock.blue.b, 0.4)
        CardLines {
            x: 8
            width: parent.width - 14
            anchors.verticalCenter: parent.verticalCenter
            title: L10n.text(textCard.title)
            detail: L10n.text(textCard.body)
        }
    }

    component ColourCard: Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        radius: 7
        color: OnboardingMock.paper
        // The swatch's leading corners follow the card's; its trailing edge is straight.
        Item {
            width: 26
            height: parent.height
            clip: true
            Rectangle {
                width: parent.width + 7
                height: parent.height
                radius: 7
                color: Theme.catFur
                border.width: 0.5
                border.color: Qt.rgba(1, 1, 1, 0.12)
            }
            Rectangle {
                anchors.right: parent.right
                width: 0.5
                height: parent.height
                color: Qt.rgba(1, 1, 1, 0.12)
            }
        }
        CardLines {
            x: 26 + 5
            width: parent.width - x - 6
            anchors.verticalCenter: parent.verticalCenter
            title: L10n.text("onboarding.mock.brandColor")
            // A colour's code reads the same in every language.
            detail: "#2ACCFF"
        }
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: "transparent"
            border.width: 0.75
            border.color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.4)
        }
    }

    // A small landscape: sky, sun and two hills.
    component ImageCard: Rectangle {
        id: imageCard
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredWidth: 1
        radius: 7
        color: OnboardingMock.paper
        Item {
            id: picture
            objectName: "onboarding.mock.picture"
            x: 8
            height: parent.height
            width: Math.min(parent.height * 1.5, parent.width - 8)
            clip: true
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "#2F628C" }
                    GradientStop { position: 1; color: "#8CC2DE" }
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                width: 7; height: 7
                radius: 3.5
                color: "#FFDA7B"
            }
            Rectangle {
                x: (parent.width - width) / 2 + 11
                y: (parent.height - height) / 2 + 13
                width: 17; height: 17
                rotation: 45
                color: Qt.rgba(0x1E / 255, 0x3A / 255, 0x4C / 255, 0.75)
            }
            Rectangle {
                x: (parent.width - width) / 2 - 8
                y: (parent.height - height) / 2 + 16
                width: 22; height: 22
                rotation: 45
                color: "#1E3A4C"
            }
            // Rounded corners on the card's paper.
            Repeater {
                model: 4
                Shape {
                    required property int index
                    width: 4; height: 4
                    x: index % 2 === 0 ? 0 : picture.width - 4
                    y: index < 2 ? 0 : picture.height - 4
                    rotation: [0, 90, 270, 180][index]
                    ShapePath {
                        strokeColor: "transparent"
                        fillColor: imageCard.color
                        startX: 0; startY: 0
                        PathLine { x: 4; y: 0 }
                        PathArc { x: 0; y: 4; radiusX: 4; radiusY: 4; direction: PathArc.Counterclockwise }
                        PathLine { x: 0; y: 0 }
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: "transparent"
            border.width: 0.75
            border.color: Qt.rgba(OnboardingMock.orange.r, OnboardingMock.orange.g, OnboardingMock.orange.b, 0.4)
        }
    }

    component CardLines: Column {
        property string title
        property string detail
        spacing: 1
        Text {
            width: parent.width
            text: parent.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 9
            font.weight: Font.Medium
            color: "white"
        }
        Text {
            width: parent.width
            text: parent.detail
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 8
            color: OnboardingMock.secondary
        }
    }
}
