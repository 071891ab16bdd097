import QtQuick
import Pinora.DesignSystem

// The mascot board: the brand gradient from top to bottom, filling what it is given.
Rectangle {
    Accessible.ignored: true
    gradient: Gradient {
        GradientStop { position: 0.0; color: Theme.boardTop }
        GradientStop { position: 1.0; color: Theme.boardBottom }
    }
}
