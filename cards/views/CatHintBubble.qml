import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards

// The speech bubble above the cards: the tip of the day, or while cards are being picked,
// how many are picked. A tip that leads somewhere shows a chevron and is a button; the
// summary and the other tips are not, and never emit `tap`.
Item {
    id: root

    // The selection summary instead of the tip.
    property bool isSelection: false
    property int count: 0
    // The tip's raw value.
    property string hint
    // The shortcut store and keyboard layout of the window, for the tips that name a
    // shortcut.
    property QtObject shortcuts: null
    property QtObject keyboardLayout: null
    // The widest the bubble may grow; it is as wide as its text needs up to that.
    property real maximumWidth: 10000

    readonly property alias isTappable: content.isTappable
    readonly property alias text: content.text

    signal tap()

    // The outline's body starts 9 points in; the text sits 12 points inside it.
    readonly property real bodyInset: 9
    readonly property real leadingPadding: bodyInset + 12
    readonly property real trailingPadding: 12

    objectName: content.identifier
    implicitWidth: row.implicitWidth + leadingPadding + trailingPadding
    implicitHeight: row.implicitHeight + 18
    width: Math.min(implicitWidth, maximumWidth)
    height: implicitHeight

    activeFocusOnTab: isTappable
    Accessible.role: isTappable ? Accessible.Button : Accessible.StaticText
    Accessible.name: label.text.replace(/<[^>]*>/g, "")
    Accessible.focusable: isTappable
    Accessible.onPressAction: if (root.isTappable) root.tap()
    Keys.onSpacePressed: if (root.isTappable) root.tap()
    Keys.onReturnPressed: if (root.isTappable) root.tap()

    CatHintBubbleContent {
        id: content
        isSelection: root.isSelection
        count: root.count
        hint: root.hint
        shortcuts: root.shortcuts
        keyboardLayout: root.keyboardLayout
    }

    FontMetrics {
        id: metrics
        font: AppFont.caption
    }

    SoftShadow {
        x: root.bodyInset
        width: root.width - root.bodyInset
        height: root.height
        radius: 15
        blur: 8
        offsetY: 4
        color: Qt.rgba(0, 0, 0, 0.2)
    }

    SpeechBubble {
        anchors.fill: parent
        tailSpan: 13
        tailBottomInset: 8
        radius: 15
        color: Theme.stickerPaper
    }

    Row {
        id: row
        x: root.leadingPadding
        y: 9
        spacing: 6

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.maximumWidth - root.leadingPadding
                            - root.trailingPadding - (chevron.visible ? chevron.width + row.spacing : 0))
            text: content.text
            // Escaped pieces with bold tags only.
            textFormat: Text.StyledText
            font: AppFont.caption
            color: Theme.foreground
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            // The bubble reads out as one element.
            Accessible.ignored: true
        }

        SymbolIcon {
            id: chevron
            anchors.verticalCenter: parent.verticalCenter
            visible: content.isTappable
            name: "chevron.right"
            color: Theme.catInk
            width: Math.max(8, Math.round(metrics.height * 0.7))
            height: width
            Accessible.ignored: true
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.isTappable
        cursorShape: root.isTappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tap()
    }
}
