import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The number of cards at the end of a folder row, in the reader's number format.
Text {
    required property int count

    text: Number(count).toLocaleString(Qt.locale(), "f", 0)
    textFormat: Text.PlainText
    font: AppFont.detail
    color: Theme.secondaryForeground
    Accessible.name: Strings.format("a11y.cardCount %lld", [count])
}
