import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.Cards

// The card menu, for the options button and the secondary click alike.
Menu {
    id: root

    required property CardGrid grid
    property var cardID

    signal edit(var cardID)

    function openFor(cell, id, at) {
        cardID = id
        if (at.x < 0)
            popup(cell, cell.width - 42, 36)
        else
            popup(cell, at.x, at.y)
    }
}
