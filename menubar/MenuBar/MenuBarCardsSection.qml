import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards

// The shown folder's cards in three columns, at most three rows high; the first nine
// answer to the card-slot modifiers with their digit. In a folder the cards can be dragged
// to a new place; the grid shows where the card would land until it is dropped. The cards
// hold the panel's keyboard: the arrow keys move among them and Enter copies as a click.
Item {
    id: root
    required property var panel
    readonly property int count: grid.count

    implicitHeight: count === 0 ? empty.implicitHeight + 40 : root.panel.gridHeight(count)

    // Gives the keyboard to the cards, on the first.
    function takeKeyboard() {
        if (grid.count > 0)
            grid.currentIndex = 0
        grid.forceActiveFocus()
    }

    Column {
        id: empty
        visible: root.count === 0
        anchors.centerIn: parent
        spacing: 6
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 22; height: 22
            name: "doc.on.clipboard"
            color: Theme.secondaryForeground
            Accessible.ignored: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.text("widget.empty")
            font: AppFont.caption
            color: Theme.secondaryForeground
        }
    }

    // Between and around the cells: a reorder released there still lands.
    GridDropDecoration {
        visible: root.count > 0
        controller: root.panel.reorder
    }

    GridView {
        id: grid
        objectName: "menubar.cards"
        visible: root.count > 0
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        // Every cell leaves the 10 points between columns on its right, the last column's
        // past the section's edge: the three columns are as wide as one another.
        anchors.rightMargin: -10
        clip: true
        cellWidth: Math.floor(width / 3)
        cellHeight: 134
        boundsBehavior: Flickable.StopAtBounds
        model: root.panel.cards
        ScrollBar.vertical: ScrollBar {}
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: true
        Accessible.role: Accessible.List
        // The panel's folder may fill after the grid was made: the keyboard starts at the
        // first card.
        function keepCurrent() {
            if (activeFocus && currentIndex < 0 && count > 0)
                currentIndex = 0
        }
        onActiveFocusChanged: keepCurrent()
        onCountChanged: keepCurrent()
        Keys.onReturnPressed: if (currentItem) currentItem.copy()
        Keys.onEnterPressed: if (currentItem) currentItem.copy()
        // Each opening gives the keyboard to the cards, at the first, the newest: a card
        // that came in front while the panel was open would otherwise leave it on the one
        // after, and a button clicked then would keep it.
        readonly property ShownInPlace shownInPlace: ShownInPlace {
            view: grid
            onShown: {
                if (grid.count > 0)
                    grid.currentIndex = 0
                grid.forceActiveFocus()
            }
        }
        move: Transition {
            enabled: !grid.shownInPlace.settling
            NumberAnimation { properties: "x,y"; duration: 300; easing.type: Easing.OutCubic }
        }
        moveDisplaced: Transition {
            enabled: !grid.shownInPlace.settling
            NumberAnimation { properties: "x,y"; duration: 300; easing.type: Easing.OutCubic }
        }

        delegate: MenuBarCardCell {
            required property int index
            required property var model
            // One width for every cell, whatever its index: the grid hears its cells change
            // size while its model is still telling it of a change, and lays itself out
            // there, applying what it held back (a panel away from the screen lays nothing
            // out) to rows that already moved on; its cells then show other rows' cards,
            // over one another, until a change makes them again.
            width: grid.cellWidth - 10
            panel: root.panel
            cardID: root.panel.idText(model.cardID)
            // A row the model has not read yet (a large folder reads in pages) has no
            // values: its cell shows empty until the row comes.
            cardTitle: model.title ?? ""
            cardPreview: model.preview ?? ""
            cardType: model.type ?? ""
            cardBlobID: model.blobID ?? ""
            slot: index < 9 ? index + 1 : 0
            position: index
            reorder: root.panel.reorder
            showsFocus: GridView.isCurrentItem && grid.activeFocus
            objectName: "menubar.card." + index
            onCopy: root.panel.copyCard(cardID, false)
        }
    }

    Repeater {
        model: Math.min(root.count, 9)
        Item {
            required property int index
            Shortcut {
                enabled: root.panel.cardSlotSequence.length > 0
                sequence: root.panel.cardSlotSequence + (index + 1)
                onActivated: root.panel.copyRow(index, true)
            }
        }
    }
}
