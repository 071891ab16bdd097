import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI

// A plain text button on the onboarding's dark canvas (Skip, Not now): white text, no
// background, the focus ring around the text while the keyboard is on it.
Button {
    id: root
    flat: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    Accessible.name: text
    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        font: root.font
        color: "white"
        opacity: root.down ? 0.7 : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {
        implicitWidth: 44
        implicitHeight: 32
        OnboardingFocusRing {
            gap: 2
            cornerRadius: 8
            shown: root.visualFocus
        }
    }
}
