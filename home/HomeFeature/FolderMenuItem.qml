import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem

// The row every folder menu shows for one scope: checked on the current scope; choosing
// it selects that scope, also when it is already the current one (it never unchecks). The
// name is the user's text: an "&" in it is shown, not taken as a mnemonic.
PlainMenuItem {
    id: root

    required property string name
    required property bool isCurrent
    signal select()

    checkable: true
    checked: isCurrent
    text: name.replace(/&/g, "&&")
    onTriggered: {
        root.checked = Qt.binding(() => root.isCurrent)
        root.select()
    }
    Accessible.name: name
}
