import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI

// No folder to show: the sleeping cat.
Item {
    implicitHeight: column.implicitHeight + 40
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 6
        SleepingCat { anchors.horizontalCenter: parent.horizontalCenter; width: 76 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.text("home.empty.title")
            font: AppFont.weighted(AppFont.callout, Font.Medium)
            color: Theme.foreground
        }
    }
}
