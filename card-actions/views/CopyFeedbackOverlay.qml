import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.CardActions

// The copy feedback on one card: fill the card with it and give it the window's
// CardCopyFeedback and the card's identifier. It fades and scales in from 94 % while the
// card shows an outcome or progress; `mark.isCopied` tells the cell to highlight itself.
Item {
    id: root

    property alias feedback: feedbackMark.feedback
    property alias cardID: feedbackMark.cardID
    readonly property alias mark: feedbackMark
    property real cornerRadius: 20

    // The warning tint of problems and downloads.
    readonly property color warningTint: "#FF9500"

    CopyFeedbackMark {
        id: feedbackMark
        onMarkChanged: root.keepWords()
    }
    Component.onCompleted: keepWords()

    // The overlay keeps the last words and symbol while it fades out.
    function keepWords() {
        if (!feedbackMark.shown)
            return
        overlay.text = feedbackMark.text
        overlay.symbol = feedbackMark.symbol
    }

    CopiedOverlay {
        id: overlay
        objectName: "card.copyFeedback"
        anchors.fill: parent
        cornerRadius: root.cornerRadius
        isInProgress: feedbackMark.isInProgress
        tint: feedbackMark.isWarning ? root.warningTint : Theme.catInk
        visible: opacity > 0
        opacity: feedbackMark.shown ? 1 : 0
        scale: feedbackMark.shown ? 1 : 0.94
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
        Behavior on scale {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
        Accessible.role: Accessible.StaticText
        Accessible.name: feedbackMark.text
    }
}
