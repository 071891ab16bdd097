import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.HomeFeature

// The toolbar's add menu: a new text card or a new image card.
Menu {
    id: root

    required property HomeScreen home
    readonly property ThemedPalette themedPalette: ThemedPalette { target: root; theme: Theme }

    MenuItem {
        objectName: "home.add.text"
        text: Strings.text("add.text")
        onTriggered: root.home.newTextCard()
    }
    MenuItem {
        objectName: "home.add.image"
        text: Strings.text("add.image")
        onTriggered: root.home.newImageCard()
    }
}
