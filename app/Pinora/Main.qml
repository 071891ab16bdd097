import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AccountFeature
import Pinora.AppUI
import Pinora.HomeFeature
import Pinora.MenuBar
import Pinora.OnboardingFeature

Window {
    id: window
    objectName: "main"
    required property var scenes
    readonly property var launch: scenes.launch
    // Handed over by the program once the store is open.
    property HomeEnvironment homeEnvironment: null
    // The menu bar's commands while the store is open.
    property var mainMenu: null
    // Opens the settings window (`open(pane)`); none in a test host.
    property var settings: null
    // The program's updater, for the forced-update screen.
    property var updater: null
    // The first-run onboarding's services; none in a test host.
    property OnboardingEnvironment onboardingEnvironment: null

    title: "Pinora"
    width: 896
    height: 700
    minimumWidth: content.item && content.item.minimumWidth !== undefined ? content.item.minimumWidth : 480
    minimumHeight: content.item && content.item.minimumHeight !== undefined ? content.item.minimumHeight : 420
    color: Theme.windowBackground
    // The controls follow the theme even where the desktop's palette says otherwise (a dark
    // preference from the portal on a desktop whose widget palette stays light), every role
    // of it: Qt's own file dialog opens in this window and draws its path bar and frames in
    // the shades between the window and its text.
    readonly property ThemedPalette themedPalette: ThemedPalette { target: window; theme: Theme }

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
            onboardingEnvironment: window.onboardingEnvironment
            canOpenSettings: window.settings !== null
            onOpenSettings: pane => window.settings.open(pane)
            updater: window.updater
        }
    }

    // The login sheet the home screen asks for. Made afresh at every opening, so it starts
    // idle; closing it ends a browser sign-in that still waits.
    Connections {
        target: window.homeEnvironment
        function onSignInRequested() {
            if (window.scenes.authStore)
                loginSheet.open()
        }
    }
    Popup {
        id: loginSheet
        objectName: "login.sheet"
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
            if (loginLoader.item && loginLoader.item.screen.isBusy)
                loginLoader.item.screen.cancel()
            if (window.homeEnvironment)
                window.homeEnvironment.signInSheetClosed()
        }
        contentItem: Loader {
            id: loginLoader
            active: loginSheet.visible
            focus: true
            sourceComponent: LoginView {
                auth: window.scenes.authStore
                focus: true
                onDismissRequested: loginSheet.close()
            }
        }
    }

    Shortcut {
        objectName: "key.settings"
        sequence: "Ctrl+,"
        enabled: window.settings !== null
        onActivated: window.settings.open("")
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
