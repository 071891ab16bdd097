import QtQuick
import Pinora.AppUI

// The dark rounded card every onboarding illustration is drawn on.
Item {
    id: root
    property real padding: 14
    default property alias content: inner.data
    implicitWidth: Math.min(320, inner.childrenRect.width + 2 * padding)
    implicitHeight: inner.childrenRect.height + 2 * padding
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.bottomMargin: -10
        radius: 24
        color: "black"
        opacity: 0.18
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: OnboardingStyle.panelBackground
    }
    Item {
        id: inner
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        height: root.height - 2 * root.padding
    }
}
