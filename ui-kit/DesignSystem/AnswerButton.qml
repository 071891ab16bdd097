import QtQuick
import QtQuick.Controls

// An answer of a question (Cancel, Delete): the keyboard gives it as the mouse does. Qt
// Quick's buttons press on Space alone; a desktop's questions also take Return and Enter on
// the answer that has the keyboard, and the arrow keys move between the answers.
Button {
    id: control
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    Keys.onLeftPressed: control.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
    Keys.onRightPressed: control.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
}
