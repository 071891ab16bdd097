import QtQuick
import QtQuick.Controls
import Pinora.AccountFeature
import Pinora.HomeFeature

// The login sheet the home screen asks for. Its view is made afresh at every opening, so
// it starts idle; closing the sheet ends a browser sign-in that still waits.
Popup {
    id: root
    objectName: "login.sheet"

    required property AuthStore auth
    property HomeEnvironment homeEnvironment: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    width: 400
    height: 440
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }
    onClosed: {
        if (loader.item && loader.item.screen.isBusy)
            loader.item.screen.cancel()
        if (root.homeEnvironment)
            root.homeEnvironment.signInSheetClosed()
    }
    // The home screen no longer waits for a sign-in (a card link cancelled the sync that
    // asked for it): the sheet goes with it.
    Connections {
        target: root.homeEnvironment
        function onSignInWithdrawn() {
            root.close()
        }
    }
    contentItem: Loader {
        id: loader
        active: root.visible
        focus: true
        sourceComponent: LoginView {
            auth: root.auth
            focus: true
            onDismissRequested: root.close()
        }
    }
}
