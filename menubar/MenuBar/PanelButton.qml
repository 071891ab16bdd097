import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// A button of the tray panel, in the theme's colours whatever the desktop's palette is.
Button {
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.highlight: Theme.catInk
    palette.highlightedText: "white"
}
