import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// A menu as wide as its widest entry with its shortcut, as desktop menus are; the
// controls' own menus keep a fixed width and cut long entries short. It draws in the
// theme's colours: a popup does not take the palette of the window it opens in, so a menu
// would stay light in the dark.
Menu {
    id: menu
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.base: Theme.textBackground
    palette.text: Theme.foreground
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground
    // Entries given as actions are drawn like the others, dimmed while they cannot run.
    delegate: PlainMenuItem {}
    width: {
        let widest = 0
        for (let i = 0; i < menu.count; ++i) {
            const entry = menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return Math.max(implicitWidth, widest + leftPadding + rightPadding)
    }
}
