import QtQuick
import QtQuick.Window
import Pinora.DesignSystem

// An image card's picture, covering its place and cut to it; the photo symbol until the
// picture has been read, or when there is none.
Item {
    id: root

    property string source
    property real radius: 12

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.04)
    }
    Image {
        id: picture
        objectName: "card.thumbnail"
        anchors.fill: parent
        readonly property real ratio: Screen.devicePixelRatio
        // The picture comes exactly this size with its corners rounded.
        source: root.source.length > 0 && width > 0 && height > 0
                ? root.source + "&radius=" + Math.round(root.radius * ratio) : ""
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(Math.round(width * ratio), Math.round(height * ratio))
    }
    SymbolIcon {
        anchors.centerIn: parent
        width: 28
        height: 28
        visible: picture.status !== Image.Ready
        name: "photo"
        color: Theme.secondaryForeground
        opacity: 0.6
    }
}
