import QtQuick
import Pinora.DesignSystem

// A brand image by its name: "PasteIcon", "CatEmpty", "CatFull", "CatFullBlink",
// "CatHelloBare", "CatHelloBlinkBare", "CatPairPeek". An unknown name draws nothing.
// Decorative: hidden from accessibility.
Item {
    id: root

    property string name
    property bool keepAspect: true
    property color tint: Theme.foreground

    readonly property var poses: ({
        "CatEmpty": ["empty", true],
        "CatFull": ["full", false],
        "CatFullBlink": ["full", true],
        "CatHelloBare": ["hello", false],
        "CatHelloBlinkBare": ["hello", true],
        "CatPairPeek": ["pairPeek", false]
    })
    readonly property var pose: poses[name]

    implicitWidth: art.visible ? art.implicitWidth : 24
    implicitHeight: art.visible ? art.implicitHeight : 24
    Accessible.ignored: true

    CatArt {
        id: art
        anchors.fill: parent
        visible: root.pose !== undefined
        pose: root.pose !== undefined ? root.pose[0] : "full"
        eyesClosed: root.pose !== undefined && root.pose[1]
        keepAspect: root.keepAspect
    }
    SymbolIcon {
        anchors.fill: parent
        visible: root.name === "PasteIcon"
        name: "PasteIcon"
        color: root.tint
    }
}
