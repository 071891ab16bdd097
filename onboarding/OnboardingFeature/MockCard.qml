import QtQuick
import Pinora.DesignSystem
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

    // Black at 35 %, 18 points soft, 10 points down.
    SoftShadow {
        objectName: "onboarding.mockCard.shadow"
        anchors.fill: parent
        radius: 20
        blur: 18
        offsetY: 10
        color: Qt.rgba(0, 0, 0, 0.35)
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
