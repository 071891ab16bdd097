import QtQuick
import QtQuick.Window
import Pinora.HomeFeature

Window {
    id: window
    objectName: "main"
    required property var scenes
    readonly property var launch: scenes.launch

    title: "Pinora"
    width: 896
    height: 700
    minimumWidth: 480
    minimumHeight: 420
    color: palette.window

    Loader {
        anchors.fill: parent
        // A test host shows a blank window.
        active: !window.scenes.isTestHost
        sourceComponent: window.launch.isOpen ? rootContent : storeUnavailable
    }

    // The root view (forced update, onboarding or home) takes this place with the home screen.
    Component {
        id: rootContent
        Item {
            objectName: "rootContent"
        }
    }

    Component {
        id: storeUnavailable
        StoreUnavailableView {
            offersReset: window.launch.offersReset
            isResetting: window.launch.isResetting
            failedAttempts: window.launch.failedUserAttempts
            onTryAgain: window.launch.tryAgain()
            onReset: window.launch.startReset()
        }
    }
}
