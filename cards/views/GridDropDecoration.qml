import QtQuick
import Pinora.Cards

// What a card grid lays behind its cells (CardsListView.background): drops between the
// cards keep a reorder droppable and hand outside content on.
GridDropArea {
    anchors.fill: parent
}
