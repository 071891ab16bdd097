import QtQuick
import QtQuick.Layouts

// The two sign-in buttons, Apple above Google, at most 320 points wide. On the brand
// canvas both are white; elsewhere the owner picks the Apple button's colour from the
// appearance and the Google button sits on the text background.
Item {
    id: root

    property bool usesBrandCanvas: false
    property bool appleWhite: true
    // A sheet gives the keyboard to the first button, so Space signs in at once.
    property bool takesFocus: false
    signal appleClicked()
    signal googleClicked()

    onVisibleChanged: if (takesFocus && visible) apple.forceActiveFocus()
    Component.onCompleted: if (takesFocus && visible) apple.forceActiveFocus()

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(320, root.width)
        spacing: 12

        AppleSignInButton {
            id: apple
            objectName: "login.apple"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            white: root.appleWhite
            onClicked: root.appleClicked()
        }
        GoogleSignInButton {
            objectName: "login.google"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            usesBrandCanvas: root.usesBrandCanvas
            onClicked: root.googleClicked()
        }
    }
}
