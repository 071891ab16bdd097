import QtQuick
import QtQuick.Window

// Whether the window it sits in can be seen: neither minimized nor hidden (closed to the
// tray, or the tray panel between two openings). Whatever moves on its own (a loop, a
// spinner, a poll) runs only while its item is visible and this `shows`, so that a window
// nobody sees wakes the program for nothing. An item not yet placed in a window counts as
// shown: it starts once it is placed, and stops if that window is away.
Item {
    visible: false
    readonly property bool shows: Window.window === null
                                  || (Window.visibility !== Window.Minimized
                                      && Window.visibility !== Window.Hidden)
}
