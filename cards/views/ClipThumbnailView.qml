import QtQuick
import Pinora.DesignSystem

// An image card's picture, covering its place and cut to it; the photo symbol until the
// picture has been read, or when there is none.
Item {
    id: root

    property string source

    clip: true

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.04)
    }
    Image {
        id: picture
        objectName: "card.thumbnail"
        anchors.fill: parent
        source: root.source
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(560, 320)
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
