import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature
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

    // By address, as the other parts the first page does not show: the menu bar comes
    // with the work that waits for that page. While the store is closed there are no
    // commands, and the bar holds only Close Window and Quit.
    Loader {
        id: menuBar
        width: parent.width
        readonly property var commands: window.mainMenu
        readonly property bool storeClosed: !window.launch.isOpen && !window.scenes.isTestHost
        onCommandsChanged: show()
        onStoreClosedChanged: show()
        Component.onCompleted: show()
        function show() {
            source = ""
            if (commands)
                setSource("qrc:/qt/qml/Pinora/MenuBar/MainMenuBar.qml", { commands: commands })
            else if (storeClosed)
                setSource("qrc:/qt/qml/Pinora/MenuBar/WindowMenuBar.qml")
        }
    }

    Loader {
        id: content
        anchors.fill: parent
        anchors.topMargin: menuBar.height
        focus: active && window.launch.isOpen
        // A test host shows a blank window.
        active: !window.scenes.isTestHost
        sourceComponent: window.launch.isOpen && window.homeEnvironment ? rootContent : null
    }

    // Rarely shown: compiled only when the store could not be opened.
    Loader {
        id: storeUnavailable
        anchors.fill: parent
        anchors.topMargin: menuBar.height
        active: !window.scenes.isTestHost && !window.launch.isOpen && !window.launch.isUpdating
        focus: active
        source: "qrc:/qt/qml/Pinora/HomeFeature/StoreUnavailableView.qml"
        onLoaded: {
            item.offersReset = Qt.binding(() => window.launch.offersReset)
            item.isResetting = Qt.binding(() => window.launch.isResetting)
            item.failedAttempts = Qt.binding(() => window.launch.failedUserAttempts)
            item.isShortOfSpace = Qt.binding(() => window.launch.isShortOfSpace)
            item.spaceNeeded = Qt.binding(() => window.launch.spaceNeeded)
            item.isLibraryMissing = Qt.binding(() => window.launch.isLibraryMissing)
            item.tryAgain.connect(() => window.launch.tryAgain())
            item.reset.connect(() => window.launch.startReset())
        }
    }

    // Only on the first start after an update that moves the library to a new layout.
    Loader {
        anchors.fill: parent
        anchors.topMargin: menuBar.height
        active: !window.scenes.isTestHost && window.launch.isUpdating
        source: "qrc:/qt/qml/Pinora/HomeFeature/StoreUpdatingView.qml"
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

    // The login sheet the home screen asks for, made the first time it is.
    OnDemand {
        id: loginSheet
        source: "qrc:/qt/qml/LoginSheet.qml"
        host: window.contentItem
        properties: ({ auth: window.scenes.authStore })
        onMade: sheet => sheet.homeEnvironment = Qt.binding(() => window.homeEnvironment)
    }
    Connections {
        target: window.homeEnvironment
        function onSignInRequested() {
            if (window.scenes.authStore)
                loginSheet.make().open()
        }
    }

    Shortcut {
        objectName: "key.settings"
        sequence: "Ctrl+,"
        enabled: window.settings !== null
        onActivated: window.settings.open("")
    }

    AnnouncementRegion {}

}
