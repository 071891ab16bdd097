import QtQuick
import QtQuick.Window
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature
import Pinora.MenuBar

Window {
    id: window
    objectName: "main"
    required property var scenes
    readonly property var launch: scenes.launch
    // Handed over by the program once the store is open.
    property HomeEnvironment homeEnvironment: null
    // The menu bar's commands while the store is open.
    property var mainMenu: null

    title: "Pinora"
    width: 896
    height: 700
    minimumWidth: content.item && content.item.minimumWidth !== undefined ? content.item.minimumWidth : 480
    minimumHeight: content.item && content.item.minimumHeight !== undefined ? content.item.minimumHeight : 420
    color: Theme.windowBackground
    // The controls follow the theme even where the desktop's palette says otherwise (a dark
    // preference from the portal on a desktop whose widget palette stays light).
    palette.window: Theme.windowBackground
    palette.windowText: Theme.foreground
    palette.base: Theme.textBackground
    palette.text: Theme.foreground
    palette.button: Theme.textBackground
    palette.buttonText: Theme.foreground

    Loader {
        id: menuBar
        width: parent.width
        active: window.mainMenu !== null
        sourceComponent: MainMenuBar { commands: window.mainMenu }
    }

    Loader {
        id: content
        anchors.fill: parent
        anchors.topMargin: menuBar.height
        focus: true
        // A test host shows a blank window.
        active: !window.scenes.isTestHost
        sourceComponent: !window.launch.isOpen ? storeUnavailable
                       : window.homeEnvironment ? rootContent : null
    }

    Component {
        id: rootContent
        RootView {
            objectName: "rootContent"
            environment: window.homeEnvironment
        }
    }

    AnnouncementRegion {}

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
