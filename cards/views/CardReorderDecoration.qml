import QtQuick
import Pinora.Cards

// What a card grid lays over each cell for drag reordering (CardsListView.cellDecoration):
// a press that moves past the drag distance drags the card; drops on the cell reorder or
// hand outside content on. The cell fades its card while `dimmed`.
ReorderDragArea {
    id: area

    // Set by the cell.
    property var cardID: null
    property int index: -1

    anchors.fill: parent
    cardId: cardID === null ? "" : String(cardID)

    DragHandler {
        id: drag
        target: null
        enabled: area.controller !== null && area.controller.enabled
        grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.CanTakeOverFromHandlersOfDifferentType
        onActiveChanged: {
            if (active)
                Qt.callLater(area.dragWithPicture)
        }
        // The scrolling waits from the press on (see holdScrolling()).
        onGrabChanged: (transition, point) => {
            if (transition === PointerDevice.GrabPassive || transition === PointerDevice.GrabExclusive)
                area.holdScrolling(true)
            else if (transition !== PointerDevice.OverrideGrabPassive)
                area.holdScrolling(false)
        }
    }
}
