import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards

// The card grid of one folder or smart folder: as many columns of 240 to 280 points as fit,
// the mascot peeking over the first row, a bubble above the cards (the selection summary,
// else the daily hint), and the sleeping mascot when the scope has no cards. Ctrl+1 … 9
// (the card-shortcut modifiers) copy the first nine cards.
//
// The home screen gives the scope ({"folder": id} or {"smart": "recents"|"images"}) and
// the environment; a new scope is a new grid.
Item {
    id: root

    required property CardsEnvironment environment
    property var scope
    // The daily hint to show above the cards, or null.
    property var hint: null
    property bool showsPastePermissionTip: false
    // The grid's scroll memory, or null; the scroll memory drives itself from `flickable`.
    property var scrollMemory: null
    // How the bubble above the cards is drawn: given `content` ("selection" or "hint"),
    // `count` (picks) and `hint`, and emitting `tapped()`. A plain stand-in until the
    // program's hint bubble is placed here.
    property Component bubble: plainBubble

    readonly property alias controller: grid
    readonly property alias flickable: cells
    readonly property bool selecting: environment.selection.isActive
    // What the bubble shows: "selection", "tip" (room only), "hint" or "".
    readonly property string header: selecting ? "selection"
                                   : showsPastePermissionTip ? "tip"
                                   : hint ? "hint" : ""

    signal hintTap()
    // Never emitted by the grid itself: where the tip is drawn, its events are reported.
    signal pastePermissionTip(int event)
    signal edit(var cardID)

    readonly property real columnSpacing: 12
    readonly property real minimumColumn: 240
    readonly property real maximumColumn: 280
    readonly property int columns: Math.max(1, Math.floor((width - 32 + columnSpacing)
                                                          / (minimumColumn + columnSpacing)))
    readonly property real columnWidth: Math.min(maximumColumn,
                                                 (width - 32 - columnSpacing * (columns - 1)) / columns)

    CardGrid {
        id: grid
        environment: root.environment
        scope: root.scope
    }

    Loader {
        id: empty
        anchors.fill: parent
        active: grid.count === 0
        sourceComponent: Column {
            Loader {
                x: 16 + 78
                width: parent.width - 32 - 78
                active: root.selecting
                visible: active
                height: active ? item.implicitHeight + 32 : 0
                sourceComponent: root.bubble
                onLoaded: {
                    item.y = 16
                    item.content = "selection"
                    item.count = Qt.binding(() => root.environment.selection.count)
                }
            }
            CatEmptyState {
                objectName: "cards.empty"
                width: parent.width
                height: parent.height - y
                isAsleep: true
                title: grid.emptyTitle
                message: grid.emptyMessage
            }
        }
    }

    GridView {
        id: cells
        objectName: "cards.grid"
        anchors.fill: parent
        visible: grid.count > 0
        model: grid.cards
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        leftMargin: 16 + Math.max(0, (width - 32 - (root.columns * root.columnWidth
                                                     + (root.columns - 1) * root.columnSpacing)) / 2)
        rightMargin: 16
        cellWidth: root.columnWidth + root.columnSpacing
        cellHeight: 158 + 12
        cacheBuffer: 340
        reuseItems: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        header: Item {
            z: 2
            width: cells.width - cells.leftMargin - cells.rightMargin
            readonly property real topPadding: root.header !== "" ? 10 : 44
            height: topPadding + (bubbleLoader.active ? bubbleLoader.height + 16 : 0)

            Loader {
                id: bubbleLoader
                x: 78
                y: parent.topPadding
                width: parent.width - 78
                active: root.header === "selection" || root.header === "hint"
                sourceComponent: root.bubble
                onLoaded: {
                    item.content = Qt.binding(() => root.header)
                    item.count = Qt.binding(() => root.environment.selection.count)
                    item.hint = Qt.binding(() => root.hint)
                    item.tapped.connect(() => { if (root.header === "hint") root.hintTap() })
                }
            }
            PeekingCat {
                x: 18
                y: parent.height - peekingCatHeight
            }
        }

        footer: Item {
            width: 1
            height: root.selecting ? 16 : 96
        }

        delegate: ClipCardView {
            grid: grid
            width: root.columnWidth
            onMenuRequested: (cardID, at) => menu.openFor(this, cardID, at)
        }
    }

    CardMenu {
        id: menu
        grid: grid
        onEdit: cardID => root.edit(cardID)
    }

    // The card shortcuts follow positions: after a reorder or a new card they copy what
    // now stands in places 1 to 9.
    Repeater {
        model: Math.min(grid.count, 9)
        delegate: Item {
            required property int index
            Shortcut {
                sequence: root.environment.cardSlotSequence(index + 1)
                onActivated: grid.copyShortcut(index)
            }
        }
    }

    Component {
        id: plainBubble
        Rectangle {
            property string content
            property int count
            property var hint
            signal tapped()
            objectName: "cards.bubble"
            implicitHeight: label.implicitHeight + 20
            height: implicitHeight
            width: Math.min(parent ? parent.width : 0, label.implicitWidth + 28)
            radius: 14
            color: Theme.stickerPaper
            Text {
                id: label
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.parent ? parent.parent.width - 28 : implicitWidth)
                text: parent.content === "selection"
                      ? L10n.format("cards.selection.count %lld", [parent.count])
                      : parent.hint && parent.hint.title ? parent.hint.title : ""
                textFormat: Text.PlainText
                font: AppFont.callout
                color: Theme.foreground
                elide: Text.ElideRight
            }
            MouseArea {
                anchors.fill: parent
                onClicked: parent.tapped()
            }
        }
    }
}
