import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// Where a window shows its toast: laid over the content along an edge. The banner slides
// in from that edge while fading in, or only fades when reduced motion is on.
Item {
    id: root

    required property ToastCenter toast
    property bool reduceMotion: Theme.reduceMotion
    // The edge the slot sits along: the top, or the bottom where the top is taken.
    property bool fromBelow: false

    // What the banner shows; kept while it leaves, so it does not go blank on its way out.
    property string shownMessage
    property int shownTone: ToastCenter.Done

    implicitHeight: banner.implicitHeight
    height: banner.height

    function takeFromCentre() {
        if (!toast.isShown)
            return
        const changed = shownMessage !== toast.message
        shownMessage = toast.message
        shownTone = toast.tone
        if (changed && banner.opacity > 0 && !reduceMotion)
            replaceText.restart()
    }

    Connections {
        target: root.toast
        function onMessageChanged() { root.takeFromCentre() }
        function onToneChanged() { root.takeFromCentre() }
    }
    Component.onCompleted: takeFromCentre()

    ToastBanner {
        id: banner
        width: root.width
        height: implicitHeight
        message: root.shownMessage
        tone: root.shownTone
        visible: opacity > 0
        opacity: root.toast.isShown ? 1 : 0
        y: root.toast.isShown || root.reduceMotion ? 0 : root.fromBelow ? height : -height

        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        Behavior on y {
            enabled: !root.reduceMotion
            NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
        }
    }

    NumberAnimation {
        id: replaceText
        target: banner
        property: "opacity"
        from: 0.4
        to: 1
        duration: 250
        easing.type: Easing.OutCubic
    }
}
