import QtQuick
import Pinora.DesignSystem

// Two fur-coloured paws, as if resting on an edge.
Row {
    spacing: 9
    Accessible.ignored: true

    Repeater {
        model: 2
        Rectangle {
            width: 13
            height: 11
            radius: height / 2
            color: Theme.catFur
        }
    }
}
