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
    // The window's scroll memory, or null: with one the grid returns to the card it was left
    // at when it is built again for the same scope.
    property var scrollMemory: null
    // How the bubble above the cards is drawn: given `content` ("selection" or "hint"),
    // `count` (picks), `hint` and `shortcuts` (the store the tips name keys from), and
    // emitting `tapped()`.
    property Component bubble: Component { GridHintBubble {} }
    // Made inside every cell over its card, with `cardID` and `index` set (the drag and
    // drop of a cell goes here), and behind the cells (the drop between cards goes here).
    // By default a card is dragged to reorder its folder.
    property Component cellDecoration: Component {
        CardReorderDecoration { controller: reorder.controller }
    }
    property Component background: Component {
        GridDropDecoration { controller: reorder.controller }
    }

    readonly property alias controller: grid
    readonly property bool loading: grid.loading
    readonly property alias reorder: reorder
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

    // The cells show the grid's cards with a drag's preview applied.
    GridReorder {
        id: reorder
        grid: grid
    }

    CardFrameLedger {
        id: frames
    }
    CardsScrollRestoration {
        flickable: cells
        memory: root.scrollMemory
        ledger: frames
        scope: root.scope
    }

    Loader {
        id: empty
        anchors.fill: parent
        // Not while the first cards are read: a folder with cards never flashes as empty.
        active: grid.count === 0 && !grid.loading
        sourceComponent: Column {
            // The selection bubble stays above an empty scope: 16 points all round.
            Item {
                width: parent.width
                height: emptyBubble.item ? emptyBubble.item.implicitHeight + 32 : 0
                Loader {
                    id: emptyBubble
                    x: 16
                    y: 16
                    width: parent.width - 32
                    active: root.selecting
                    sourceComponent: root.bubble
                    onLoaded: {
                        item.content = "selection"
                        item.count = Qt.binding(() => root.environment.selection.count)
                    }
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

    Loader {
        anchors.fill: parent
        active: root.background !== null && grid.count > 0
        sourceComponent: root.background
    }

    GridView {
        id: cells
        objectName: "cards.grid"
        // The columns sit in the middle; each cell carries the spacing on its trailing side.
        x: Math.floor((root.width - (root.columns * cellWidth - root.columnSpacing)) / 2)
        width: root.columns * cellWidth
        height: root.height
        visible: grid.count > 0
        model: reorder.cards
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: root.columnWidth + root.columnSpacing
        cellHeight: 158 + 12
        cacheBuffer: 340
        reuseItems: true
        ScrollBar.vertical: scrollBar
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List

        // A grid made before its cards has no current card: the keyboard starts at the first.
        function keepCurrent() {
            if (activeFocus && currentIndex < 0 && count > 0)
                currentIndex = 0
        }
        onActiveFocusChanged: keepCurrent()
        onCountChanged: keepCurrent()
        // Another scope's cards are in: the keyboard starts over, as in a grid made for them.
        Connections {
            target: grid
            function onLoadingChanged() {
                if (grid.loading)
                    return
                cells.currentIndex = -1
                cells.keepCurrent()
            }
        }
        Keys.onPressed: event => {
            const action = currentItem ? grid.keyAction(event.key, event.modifiers) : ""
            if (action === "tap")
                grid.tap(currentItem.cardID, event.modifiers)
            else if (action === "menu" && !root.selecting)
                menuMaker.make().openFor(currentItem, currentItem.cardID, Qt.point(-1, -1))
            event.accepted = action !== ""
        }

        header: Item {
            z: 2
            width: cells.width - root.columnSpacing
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
                    item.shortcuts = Qt.binding(() => root.environment.shortcuts)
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

        // New, removed and moved cards slide into place (one spring-like curve for all).
        readonly property bool animates: !Theme.reduceMotion && !shownInPlace.settling
        readonly property ShownInPlace shownInPlace: ShownInPlace { view: cells }
        add: Transition {
            enabled: cells.animates
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 350; easing.type: Easing.OutCubic }
        }
        remove: Transition {
            enabled: cells.animates
            NumberAnimation { property: "opacity"; to: 0; duration: 250; easing.type: Easing.OutCubic }
        }
        displaced: Transition {
            enabled: cells.animates
            NumberAnimation { properties: "x,y"; duration: 450; easing.type: Easing.OutCubic }
            NumberAnimation { properties: "opacity,scale"; to: 1; duration: 250 }
        }
        move: Transition {
            enabled: cells.animates
            NumberAnimation { properties: "x,y"; duration: 450; easing.type: Easing.OutCubic }
        }

        delegate: ClipCardView {
            id: cell
            grid: grid
            decoration: root.cellDecoration
            width: root.columnWidth
            showsFocus: GridView.isCurrentItem && cells.activeFocus
            onMenuRequested: (cardID, at) => menuMaker.make().openFor(this, cardID, at)
            onDeleteRequested: cardID => menuMaker.make().askToDelete(cardID)

            // Only a grid with a scroll memory keeps its cells' frames.
            CardFrameTracking {
                cardID: String(cell.cardID)
                ledger: root.scrollMemory ? frames : null
            }
        }
    }

    ScrollBar {
        id: scrollBar
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: grid.count > 0
        policy: ScrollBar.AsNeeded
    }

    // Made the first time a card's menu is asked for: its dialogs and file chooser are no
    // part of the first page.
    OnDemand {
        id: menuMaker
        objectName: "card.menu.maker"
        source: "qrc:/qt/qml/Pinora/Cards/CardMenu.qml"
        host: root
        properties: ({ objectName: "card.menu", grid: grid, host: root })
        onMade: menu => menu.edit.connect(cardID => root.edit(cardID))
    }

    // The card shortcuts follow positions: after a reorder or a new card they copy what
    // now stands in places 1 to 9.
    Repeater {
        model: Math.min(grid.count, 9)
        delegate: Item {
            required property int index
            Shortcut {
                // A grid hidden under the search results copies nothing the user cannot see.
                enabled: root.visible
                // Read through the prefix too, so a change of the modifiers rebinds the keys.
                sequence: root.environment.cardSlotPrefix, root.environment.cardSlotSequence(index + 1)
                onActivated: grid.copyShortcut(index)
            }
        }
    }
}
