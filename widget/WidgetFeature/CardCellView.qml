import QtQuick
import Pinora.DesignSystem
import Pinora.ClipUI

// One card of the widget's grid. The whole cell is a link: a click asks Pinora to copy
// the card; the widget itself never touches the clipboard.
Item {
    id: root

    required property var cell
    required property var timeline

    readonly property color surface: Theme.stickerPaper
    readonly property color border: Qt.rgba(cell.tint.r, cell.tint.g, cell.tint.b, 0.4)
    readonly property real artWidth: 50

    objectName: "widget.card." + cell.id
    Accessible.role: Accessible.Link
    Accessible.name: cell.accessibleName
    Accessible.description: cell.accessibleValue
    Accessible.onPressAction: root.timeline.openCard(root.cell.id)

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 10
        color: root.surface
        clip: true

        // An untitled image: the picture alone, against the leading edge.
        Item {
            visible: root.cell.imageTile
            anchors.fill: parent

            Image {
                id: tileImage
                anchors.fill: parent
                anchors.leftMargin: 12
                source: root.cell.imageTile ? root.cell.thumbnail : ""
                sourceSize: Qt.size(width > 0 ? width : 1, height > 0 ? height : 1)
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                asynchronous: true
                cache: false
            }
            SymbolIcon {
                visible: tileImage.status !== Image.Ready || tileImage.implicitWidth <= 0
                anchors.centerIn: parent
                width: 16
                height: 16
                name: "photo"
                color: Theme.secondaryForeground
            }
        }

        // Every other card: leading art, then the title and preview lines.
        Item {
            visible: !root.cell.imageTile
            anchors.fill: parent

            Item {
                id: art
                visible: root.cell.art !== "none"
                width: visible ? root.artWidth : 0
                height: parent.height

                Rectangle {
                    visible: root.cell.art === "image"
                    anchors.fill: parent
                    color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b,
                                   rowImage.status === Image.Ready && rowImage.implicitWidth > 0 ? 0 : 0.06)
                }
                Image {
                    id: rowImage
                    visible: root.cell.art === "image"
                    anchors.fill: parent
                    source: root.cell.art === "image" ? root.cell.thumbnail : ""
                    sourceSize: Qt.size(root.artWidth, Math.max(1, parent.height))
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: false
                }
                SymbolIcon {
                    visible: root.cell.art === "image" && (rowImage.status !== Image.Ready || rowImage.implicitWidth <= 0)
                    anchors.centerIn: parent
                    width: 14
                    height: 14
                    name: "photo"
                    color: Theme.secondaryForeground
                }
                ExtensionClipSwatch {
                    visible: root.cell.art === "swatch"
                    anchors.fill: parent
                    color: root.cell.swatch
                }
            }

            Column {
                anchors.left: art.right
                anchors.right: parent.right
                anchors.leftMargin: root.cell.textPadding
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1

                Text {
                    visible: root.cell.title !== ""
                    width: parent.width
                    height: visible ? fontMetrics.height * root.cell.titleLines : 0
                    text: root.cell.title
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: Theme.foreground
                    wrapMode: Text.Wrap
                    maximumLineCount: root.cell.titleLines
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignTop
                }
                Text {
                    visible: root.cell.title !== "" && root.cell.preview !== ""
                    width: parent.width
                    text: root.cell.preview
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryForeground
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Text {
                    visible: root.cell.title === ""
                    width: parent.width
                    height: visible ? fontMetrics.height * 2 : 0
                    text: root.cell.displayTitle
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.secondaryForeground
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignTop
                }
            }
        }
    }
    FontMetrics {
        id: fontMetrics
        font.pixelSize: 12
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: root.border
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.timeline.openCard(root.cell.id)
    }
}
