import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// A question before a card action that cannot be taken back: a title, an optional
// message, the destructive action and Cancel. Dismissing it is a Cancel.
Dialog {
    id: root

    property string message
    property string actionText
    property var cardID

    signal confirmed(var cardID)

    function ask(id) {
        cardID = id
        open()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 40 : 360)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The question takes the keyboard from the menu or card it was asked from, with its
    // mark on Cancel: nothing is lost by a stray Return.
    onOpened: cancel.forceActiveFocus(Qt.TabFocusReason)

    contentItem: Text {
        visible: root.message.length > 0
        text: root.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: AppFont.callout
        color: Theme.foreground
    }

    footer: DialogButtonBox {
        AnswerButton {
            id: cancel
            objectName: "confirmation.cancel"
            focus: true
            text: L10n.text("common.cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        AnswerButton {
            objectName: "confirmation.action"
            text: root.actionText
            palette.buttonText: "#FF3B30"
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: {
                const id = root.cardID
                root.close()
                root.confirmed(id)
            }
        }
    }
}
