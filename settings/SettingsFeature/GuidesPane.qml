import QtQuick
import Pinora.DesignSystem

// The guides pane: the menu-bar guide's page, with no title of its own in this window.
// The guide itself comes with the in-app guides; until then the page stands empty.
Item {
    id: root
    objectName: "settings.guides"
}
