import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.Cards
import Pinora.HomeFeature

// The board under the toolbar: the search results while there is a query, else the grid
// of the scope shown with the tip of the day above it, else the mascot's empty state. A step to the next or previous
// folder slides the new grid in from that side (a fade when motion is reduced).
Item {
    id: root

    required property HomeScreen home
    property bool reduceMotion: Theme.reduceMotion

    // The keyboard left the search results upward: it goes back to the search field.
    signal searchFieldWanted()

    // Gives the keyboard to the first search result; false while there is none.
    function focusSearchResults() {
        return searchLoader.item !== null && searchLoader.item.focusFirstCard()
    }

    clip: true

    // By address: the results are compiled the first time the user searches.
    Loader {
        id: searchLoader
        anchors.fill: parent
        readonly property bool wanted: root.home.searchQuery.length > 0
        function show() {
            source = ""
            if (wanted)
                setSource("qrc:/qt/qml/Pinora/HomeFeature/HomeSearchResults.qml", { home: root.home })
        }
        onWantedChanged: show()
        Component.onCompleted: show()
        onLoaded: item.keyboardLeft.connect(root.searchFieldWanted)
    }

    Item {
        id: gridPlace
        anchors.fill: parent
        visible: root.home.searchQuery.length === 0

        // A new scope is a new grid.
        Loader {
            id: grid
            objectName: "home.grid"
            width: parent.width
            height: parent.height
            active: root.home.hasScope
            sourceComponent: CardsListView {
                environment: root.home.cardsEnvironment
                scope: root.home.gridScope
                scrollMemory: root.home.scrollMemory
                onEdit: cardID => root.home.beginEditing(cardID)
                hint: root.home.hints ? root.home.hints.hint : ""
                onHintTap: root.home.openHintDestination()
                onLoadingChanged: root.home.noteGridLoading(loading)
                Component.onCompleted: root.home.noteGridLoading(loading)
                Component.onDestruction: root.home.noteGridLoading(false)
            }
        }

        CatEmptyState {
            objectName: "home.empty"
            anchors.fill: parent
            visible: !root.home.hasScope
            title: "home.empty.title"
            message: "home.empty.detail"
        }
    }

    // The grid comes in from the side of the step; other changes of scope swap at once.
    Connections {
        target: root.home
        function onFolderStepped() {
            if (!gridPlace.visible)
                return
            if (root.reduceMotion) {
                fadeIn.restart()
                return
            }
            slideIn.from = root.home.switchDirection > 0 ? root.width * 0.25 : -root.width * 0.25
            slideIn.restart()
            fadeIn.restart()
        }
    }
    NumberAnimation {
        id: slideIn
        target: grid
        property: "x"
        to: 0
        duration: 300
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: fadeIn
        target: grid
        property: "opacity"
        from: 0.2
        to: 1
        duration: 250
        easing.type: Easing.OutCubic
    }
}
