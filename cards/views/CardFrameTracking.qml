import QtQuick

// Keeps the frame of the card cell it sits in (its parent, the grid's delegate) in the
// grid's frame ledger while the cell is laid out, so the grid's scroll memory knows which
// card is at the top. Does nothing without a ledger.
Item {
    id: root

    property string cardID
    property QtObject ledger: null
    // The grid's content item, when the cell is not itself the delegate.
    property Item space: null

    readonly property Item cell: parent
    property string reported

    width: 0
    height: 0
    visible: false

    function report() {
        if (!ledger || !cell)
            return
        if (reported !== "" && (reported !== cardID || !cell.visible))
            ledger.removeFrame(reported)
        reported = cell.visible ? cardID : ""
        if (reported === "")
            return
        const origin = space ? cell.mapToItem(space, 0, 0) : Qt.point(cell.x, cell.y)
        ledger.setFrame(cardID, origin.x, origin.y, cell.width, cell.height)
    }

    onCardIDChanged: report()
    onLedgerChanged: report()
    Component.onCompleted: report()
    Component.onDestruction: if (ledger && reported !== "") ledger.removeFrame(reported)

    Connections {
        target: root.cell
        function onXChanged() { root.report() }
        function onYChanged() { root.report() }
        function onWidthChanged() { root.report() }
        function onHeightChanged() { root.report() }
        // A view that keeps discarded cells for reuse hides them meanwhile.
        function onVisibleChanged() { root.report() }
    }
}
