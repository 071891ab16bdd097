import QtQuick
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature
import Pinora.OnboardingFeature

// The main window's content while the store is open: the forced-update screen, the
// first-run onboarding or the home screen, swapped at once without animation. Leaving the
// home screen discards it; coming back builds a new one.
Item {
    id: root
    objectName: "rootView"

    required property HomeEnvironment environment
    // The onboarding's services; while there are none the first start shows an empty page.
    property OnboardingEnvironment onboardingEnvironment: null
    property var updater: null
    property bool canOpenSettings: false
    signal openSettings(string pane)

    readonly property int screen: environment.rootScreen.screen
    readonly property int minimumWidth: loader.item && loader.item.minimumWidth !== undefined
                                        ? loader.item.minimumWidth : 480
    readonly property int minimumHeight: loader.item && loader.item.minimumHeight !== undefined
                                         ? loader.item.minimumHeight : 420

    Loader {
        id: loader
        objectName: "rootView.screen"
        anchors.fill: parent
        focus: true
        sourceComponent: root.screen === RootScreenSelector.ForcedUpdate ? forcedUpdate
                       : root.screen === RootScreenSelector.Onboarding ? onboarding
                       : home
    }

    // By address, as the onboarding is: a screen few starts show is compiled only for them.
    Component {
        id: forcedUpdate
        Loader {
            objectName: "forcedUpdate"
            focus: true
            Component.onCompleted: setSource("qrc:/qt/qml/Pinora/HomeFeature/ForcedUpdateView.qml",
                                             { updater: root.updater })
            onLoaded: item.updater = Qt.binding(() => root.updater)
        }
    }
    Component {
        id: onboarding
        Loader {
            objectName: "onboarding"
            readonly property int minimumWidth: item ? item.minimumWidth : 480
            readonly property int minimumHeight: item ? item.minimumHeight : 420
            active: root.onboardingEnvironment !== null
            focus: true
            // By address, so that its pages are compiled only for a first start, never for
            // the home screen every later start shows.
            function show() {
                if (active)
                    setSource("qrc:/qt/qml/Pinora/OnboardingFeature/OnboardingView.qml",
                              { environment: root.onboardingEnvironment })
            }
            Component.onCompleted: show()
            onActiveChanged: show()
            onLoaded: item.finished.connect(() => root.environment.rootScreen.completeOnboarding())
        }
    }
    Component {
        id: home
        HomeView {
            environment: root.environment
            canOpenSettings: root.canOpenSettings
            onOpenSettings: pane => root.openSettings(pane)
        }
    }
}
