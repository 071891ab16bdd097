import QtQuick
import Pinora.DesignSystem

// The sleeping mascot of empty states and the widget, 171 by 117 at its natural width.
Item {
    id: root

    width: 171
    height: width * 117 / 171
    Accessible.ignored: true

    SoftShadow {
        x: parent.width * 0.18
        y: parent.height * 0.5
        width: parent.width * 0.72
        height: parent.height * 0.46
        radius: height / 2
        blur: 10
        offsetY: 6
        color: Qt.rgba(0, 0, 0, 0.22)
    }
    BrandImage {
        anchors.fill: parent
        name: "CatEmpty"
    }
}
