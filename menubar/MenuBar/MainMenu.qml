import QtQuick
import QtQuick.Controls

// A menu as wide as its widest entry with its shortcut, as desktop menus are; the
// controls' own menus keep a fixed width and cut long entries short.
Menu {
    id: menu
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
