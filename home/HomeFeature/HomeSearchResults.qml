import QtQuick
import Pinora.Cards
import Pinora.HomeFeature

// The home board's search results: what the home screen's query finds in every folder.
SearchResultsView {
    id: root
    objectName: "home.searchResults"

    required property HomeScreen home

    environment: home.cardsEnvironment
    searchText: home.searchText
    cardSearch: home.cardSearch
    onEdit: cardID => home.beginEditing(cardID)

    Connections {
        target: root.results
        function onGroupsChanged() { root.home.noteSearchResults(root.results) }
    }
}
