import QtQuick

// The highlight of a ContentDropTarget while outside content hovers over it. It lies above
// the target's content and takes no input, so clicks and drops pass through it.
Rectangle {
    id: outlineView

    required property Item target

    parent: target
    z: 10000
    anchors.fill: parent
    anchors.margins: target.outline.inset
    radius: target.outline.cornerRadius
    color: target.outline.fill
    border.color: target.outline.stroke
    border.width: target.outline.lineWidth
    antialiasing: true
    opacity: target.targeted ? 1 : 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation {
            duration: 120
            easing.type: Easing.OutQuad
        }
    }
}
