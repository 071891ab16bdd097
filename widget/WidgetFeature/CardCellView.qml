import QtQuick
import QtQuick.Window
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
    readonly property real radius: 10
    readonly property real ratio: Screen.devicePixelRatio
    // Pictures come cut to the card's rounded shape (`card`: its rectangle from the
    // picture's top left); a clip in the view would leave their corners square.
    function shapedSource(source, card, fit) {
        return source + "&fit=" + fit + "&card=" + [card.x, card.y, card.width, card.height]
               .map(v => Math.round(v * ratio)).join(",") + "&radius=" + Math.round(radius * ratio)
    }

    objectName: "widget.card." + cell.id
    Accessible.role: Accessible.Link
    Accessible.name: cell.accessibleName
    Accessible.description: cell.accessibleValue
    Accessible.onPressAction: root.timeline.openCard(root.cell.id)

    Rectangle {
        id: card
        anchors.fill: parent
        radius: root.radius
        color: root.surface

        // An untitled image: the picture alone, against the leading edge.
        Item {
            visible: root.cell.imageTile
            anchors.fill: parent

            Image {
                id: tileImage
                objectName: "widget.tileImage"
                anchors.fill: parent
                anchors.leftMargin: 12
                source: root.cell.imageTile && root.cell.thumbnail !== "" && width > 0 && height > 0
                        ? root.shapedSource(root.cell.thumbnail,
                                            Qt.rect(-anchors.leftMargin, 0, card.width, card.height),
                                            "leading")
                        : ""
                sourceSize: Qt.size(Math.max(1, Math.round(width * root.ratio)),
                                    Math.max(1, Math.round(height * root.ratio)))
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

                // Rounded at the card's leading corners, square where the text begins.
                Item {
                    visible: root.cell.art === "image"
                    anchors.fill: parent
                    clip: true

                    Rectangle {
                        width: parent.width + root.radius
                        height: parent.height
                        radius: root.radius
                        color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b,
                                       rowImage.status === Image.Ready && rowImage.implicitWidth > 0 ? 0 : 0.06)
                    }
                }
                Image {
                    id: rowImage
                    objectName: "widget.rowImage"
                    visible: root.cell.art === "image"
                    anchors.fill: parent
                    source: root.cell.art === "image" && root.cell.thumbnail !== "" && height > 0
                            ? root.shapedSource(root.cell.thumbnail,
                                                Qt.rect(0, 0, card.width, card.height), "cover")
                            : ""
                    sourceSize: Qt.size(Math.round(root.artWidth * root.ratio),
                                        Math.max(1, Math.round(height * root.ratio)))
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
        radius: root.radius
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
