import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// Who is signed in: the e-mail address, else "Signed in"; never the account's id.
RowLayout {
    id: root
    property string text
    spacing: 8
    opacity: enabled ? 1 : 0.45

    SymbolIcon {
        width: 18; height: 18
        name: "person.crop.circle.fill"
        color: Theme.secondaryForeground
        Accessible.ignored: true
    }
    Text {
        objectName: "settings.account.identity"
        Layout.fillWidth: true
        text: root.text
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font: AppFont.body
        color: Theme.foreground
    }
}
