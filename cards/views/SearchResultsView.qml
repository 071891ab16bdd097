import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards

// The cards of every folder whose title or text holds the search text, under the names
// of their folders. Shown in place of the card grid while the search field is not empty;
// the text is searched once it has stayed unchanged for 0.2 seconds. The keyboard reaches
// the cards by Tab or through focusFirstCard(): the arrow keys move among them, Enter does
// what a click does, the menu key or Shift+F10 opens the card's menu, and Up from the
// first row or Escape hands the keyboard back (keyboardLeft).
Item {
    id: root

    // The window's card services, as the card grid gets them.
    required property CardsEnvironment environment
    property string searchText
    // The library's search (not owned).
    property QtObject cardSearch: null

    // Open the card in the editor.
    signal edit(var cardID)
    // Up from the first row of cards, or the results went away under the keyboard.
    signal keyboardLeft()

    // The card the keyboard is on (see SearchResultsModel.neighbour), and its cell while
    // it is made.
    property point keyboardPlace: Qt.point(-1, -1)
    property Item focusedCell: null

    // Gives the keyboard to the first card; false when there is none yet.
    function focusFirstCard() {
        const first = results.firstCard()
        if (first.y < 0)
            return false
        moveKeyboard(first)
        list.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function moveKeyboard(place) {
        keyboardPlace = place
        if (place.y >= 0)
            list.positionViewAtIndex(place.y, ListView.Contain)
    }

    readonly property alias results: results
    readonly property bool isSelecting: environment.selection.isActive
    readonly property int pickedCount: environment.selection.count

    // The card grid's columns: as many of at least 240 points as fit, 12 apart, each at
    // most 280 wide, centred.
    readonly property real horizontalPadding: 16
    readonly property real columnSpacing: 12
    readonly property real availableWidth: Math.max(0, width - 2 * horizontalPadding)
    readonly property int columns: Math.max(1, Math.floor((availableWidth + columnSpacing) / (240 + columnSpacing)))
    readonly property real cellWidth: Math.max(0, Math.min(280, (availableWidth - columnSpacing * (columns - 1)) / columns))
    // The columns stand centred; a short last row starts in the first column.
    readonly property real gridLeft: (width - columns * cellWidth - columnSpacing * (columns - 1)) / 2

    SearchResultsModel {
        id: results
        searchText: root.searchText
        cardSearch: root.cardSearch
        environment: root.environment
        columns: root.columns
    }

    Item {
        id: inset
        width: parent.width
        height: root.isSelecting ? bubble.height + 16 : 0
        visible: root.isSelecting

        CatHintBubble {
            id: bubble
            x: 16
            y: 8
            maximumWidth: root.width - 32
            isSelection: true
            count: root.pickedCount
        }
    }

    ListView {
        id: list
        objectName: "search.results"
        anchors.top: inset.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !results.isEmpty
        model: results
        spacing: 12
        topMargin: 8
        bottomMargin: root.isSelecting ? 16 : 96
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        activeFocusOnTab: true
        keyNavigationEnabled: false
        Accessible.role: Accessible.List

        onActiveFocusChanged: if (activeFocus) root.moveKeyboard(results.cardPlace(root.keyboardPlace))

        Keys.onPressed: event => {
            const place = root.keyboardPlace
            if (place.y < 0)
                return
            // Escape hands the keyboard back to the search field, whose own Escape then
            // ends the search.
            if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier) {
                root.keyboardLeft()
                event.accepted = true
                return
            }
            if (event.key === Qt.Key_Left || event.key === Qt.Key_Right
                    || event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                const next = results.neighbour(place, event.key)
                if (next.y >= 0)
                    root.moveKeyboard(next)
                else if (event.key === Qt.Key_Up)
                    root.keyboardLeft()
                event.accepted = true
                return
            }
            const action = searchGrid.keyAction(event.key, event.modifiers)
            if (action === "tap")
                searchGrid.tap(results.cardAt(place), event.modifiers)
            else if (action === "menu" && !root.isSelecting && root.focusedCell)
                menu.openFor(root.focusedCell, results.cardAt(place), Qt.point(-1, -1))
            event.accepted = action !== ""
        }

        delegate: Loader {
            id: row
            required property string kind
            required property string folderName
            required property int cardCount
            required property int groupIndex
            required property int index
            required property int firstIndex
            width: list.width
            sourceComponent: kind === "header" ? header : cardRow
        }
    }

    // A new query starts at its first card; changed results keep the card the keyboard is
    // on while it is still there.
    Connections {
        target: results
        function onQueryChanged() { root.keyboardPlace = Qt.point(-1, -1) }
        function onGroupsChanged() {
            if (!list.activeFocus)
                return
            const place = results.cardPlace(root.keyboardPlace)
            root.moveKeyboard(place)
            if (place.y < 0)
                root.keyboardLeft()
        }
    }

    CatEmptyState {
        objectName: "search.empty"
        anchors.fill: list
        visible: results.isEmpty
        title: "search.empty.title"
        message: "search.empty.detail"
        isAsleep: false
    }

    Component {
        id: header
        Item {
            readonly property var row: parent
            implicitHeight: headerRow.implicitHeight + 6
            Accessible.role: Accessible.Heading
            Accessible.name: L10n.format("a11y.searchGroup %@ %lld", [row.folderName, row.cardCount])

            Row {
                id: headerRow
                x: root.gridLeft
                y: 6
                spacing: 6

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "folder.fill"
                    color: Qt.rgba(1, 1, 1, 0.75)
                    width: Math.max(10, Math.round(countMetrics.height * 0.9))
                    height: width
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.folderName
                    textFormat: Text.PlainText
                    font: AppFont.weighted(AppFont.cardText, Font.DemiBold)
                    color: "white"
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, root.availableWidth - 80)
                    Accessible.ignored: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Number(row.cardCount).toLocaleString(Qt.locale(), "f", 0)
                    textFormat: Text.PlainText
                    font: AppFont.weighted(AppFont.caption, Font.Medium)
                    color: Qt.rgba(1, 1, 1, 0.7)
                    Accessible.ignored: true
                }
            }
            FontMetrics {
                id: countMetrics
                font: AppFont.caption
            }
        }
    }

    // Clicks, picks and the card menu work as in the card grid; result cells carry no
    // shortcut number and are not reordered.
    CardGrid {
        id: searchGrid
        environment: root.environment
    }

    CardMenu {
        id: menu
        grid: searchGrid
        host: root
        onEdit: cardID => root.edit(cardID)
    }

    Component {
        id: cardRow
        Item {
            id: rowItem
            readonly property var row: parent
            implicitHeight: cells.height

            SearchRowCards {
                id: rowCards
                results: root.results
                row: rowItem.row.index
            }

            Row {
                id: cells
                x: root.gridLeft
                spacing: root.columnSpacing

                Repeater {
                    model: rowCards.cells
                    ClipCardView {
                        grid: searchGrid
                        width: root.cellWidth
                        objectName: "card.item." + rowItem.row.groupIndex + "." + (rowItem.row.firstIndex + index)
                        showsFocus: list.activeFocus && root.keyboardPlace.y === rowItem.row.index
                                    && root.keyboardPlace.x === index
                        onShowsFocusChanged: if (showsFocus) root.focusedCell = this
                        Component.onCompleted: if (showsFocus) root.focusedCell = this
                        onMenuRequested: (cardID, at) => menu.openFor(this, cardID, at)
                        onDeleteRequested: cardID => menu.askToDelete(cardID)
                    }
                }
            }
        }
    }
}
