import QtQuick
import Pinora.Cards

// The hint bubble in the shape the card grid asks of its bubble: `content` ("selection"
// or "hint"), `count`, `hint` (the tip's raw value) and `tapped()`.
Item {
    id: root

    property string content
    property int count
    property var hint
    property QtObject shortcuts: null
    property QtObject keyboardLayout: null

    signal tapped()

    implicitHeight: bubble.implicitHeight
    height: implicitHeight

    CatHintBubble {
        id: bubble
        maximumWidth: root.width
        isSelection: root.content === "selection"
        count: root.count
        hint: typeof root.hint === "string" ? root.hint : ""
        shortcuts: root.shortcuts
        keyboardLayout: root.keyboardLayout
        onTap: root.tapped()
    }
}
