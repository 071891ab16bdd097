import QtQuick
import Pinora.DesignSystem

// The keyboard's mark on an onboarding button: a ring of the brand colour just outside the
// button's shape, clear of it, so it reads on the dark canvas and around the filled Next.
// Put it inside the button's background, shaped with the button's corner radius.
Rectangle {
    id: root
    property real cornerRadius: 8
    property bool shown: false
    // Clear room between the button's edge and the ring.
    property real gap: 4

    objectName: "onboarding.focusRing"
    visible: shown
    anchors.fill: parent
    anchors.margins: -gap
    radius: cornerRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.catFur
    Accessible.ignored: true
}
