import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Text that is shown as it is while it fits the height it is given, and otherwise scrolls:
// nothing is cut off and nothing is lost at any window size. The scrolled text fades out
// over its last 24 points into the panel it sits on, and the light indicator shows for a
// moment whenever `flashTrigger` changes (the page arrives or leaves), so the reader sees
// that there is more.
//
// The children are stacked in a column as wide as this item; it is as high as they are,
// at most `availableHeight`.
Item {
    id: root

    property bool flashTrigger: false
    property real availableHeight: Number.POSITIVE_INFINITY
    // What lies under the text: the fade ends in it.
    property color fadeColor: OnboardingStyle.panelBackground
    property alias spacing: column.spacing
    property alias topPadding: column.topPadding
    default property alias content: column.data

    readonly property real fullHeight: column.implicitHeight
    readonly property bool scrolls: fullHeight > Math.max(0, availableHeight) + 0.5
    readonly property real bottomMargin: 24

    implicitWidth: column.implicitWidth
    implicitHeight: scrolls ? Math.max(0, availableHeight) : fullHeight

    Flickable {
        id: scroller
        objectName: "onboarding.scrollFallback"
        anchors.fill: parent
        contentWidth: width
        contentHeight: root.fullHeight + (root.scrolls ? root.bottomMargin : 0)
        // Text that fits takes no clicks, so a drag begun on it still turns the page.
        interactive: root.scrolls
        clip: root.scrolls
        boundsBehavior: root.scrolls ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
        onHeightChanged: returnToBounds()

        Column {
            id: column
            width: scroller.width
        }

        ScrollIndicator.vertical: ScrollIndicator {
            id: indicator
            visible: root.scrolls
            contentItem: Rectangle {
                implicitWidth: 3
                implicitHeight: 3
                radius: 1.5
                color: Qt.rgba(1, 1, 1, 0.6)
                opacity: indicator.active ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
            }
        }
    }

    // The last 24 points of the view fade into the panel.
    Rectangle {
        objectName: "onboarding.scrollFallback.fade"
        visible: root.scrolls
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(root.bottomMargin, root.height)
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(root.fadeColor.r, root.fadeColor.g, root.fadeColor.b, 0) }
            GradientStop { position: 1; color: root.fadeColor }
        }
    }

    onFlashTriggerChanged: if (scrolls) flash.restart()
    SequentialAnimation {
        id: flash
        PropertyAction { target: indicator; property: "active"; value: true }
        PauseAnimation { duration: 1200 }
        PropertyAction { target: indicator; property: "active"; value: false }
    }
}
