import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.AccountFeature
import Pinora.OnboardingFeature

// The last page: sign in, or leave with "Not now". Once someone is signed in it turns into
// a short confirmation; the pager then ends the onboarding, and should it still show 4 s
// after the page became current, the way out is offered here too.
//
// The way out and the sign-in buttons stand at the bottom of the sheet at every window
// size; the heading above them takes the room that is left and scrolls when it needs more.
Item {
    id: root
    objectName: "onboarding.page.login"

    required property OnboardingEnvironment environment
    property real sheetTop: 0
    property bool isVisible: false
    signal finished()

    // The environment goes before the page when the program quits.
    readonly property var auth: environment ? environment.auth : null
    readonly property bool signedIn: auth ? auth.isSignedIn : false
    readonly property var stateSpring: OnboardingLayout.spring(0.35, 1.0)
    readonly property var exitSpring: OnboardingLayout.spring(0.3, 1.0)

    // Gives the keyboard to the page's way out, with `reason` (a focus reason): "Not now"
    // under the form; under the confirmation once it offers one, else nothing here.
    function takeFocus(reason) {
        if (!signedIn)
            notNow.forceActiveFocus(reason)
        else if (exit.showsExit)
            signedInExit.forceActiveFocus(reason)
    }

    OnboardingSignInExit {
        id: exit
        isVisible: root.isVisible
        isSignedIn: root.signedIn
    }

    // Signed out: heading, the sign-in buttons and the way out, at the bottom of the sheet.
    Item {
        id: form
        objectName: "onboarding.login.form"
        y: Math.max(0, root.sheetTop)
        x: 24
        width: root.width - 48
        height: Math.max(0, root.height - y - 24)
        opacity: root.signedIn ? 0 : 1
        visible: opacity > 0
        enabled: !root.signedIn
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: root.stateSpring.durationMs; easing.type: root.stateSpring.type }
        }

        Heading {
            objectName: "onboarding.login.heading"
            width: parent.width
            availableHeight: login.y - OnboardingStyle.sectionSpacing
            title: L10n.text("onboarding.login.title")
            Text {
                width: parent.width
                text: L10n.text("login.subtitle")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                lineHeightMode: Text.FixedHeight
                lineHeight: bodyMetrics.lineSpacing + OnboardingStyle.titleSpacing
                font: AppFont.onboardingBody
                color: OnboardingStyle.foreground
                FontMetrics {
                    id: bodyMetrics
                    font: AppFont.onboardingBody
                }
            }
        }
        Loader {
            id: login
            width: parent.width
            y: notNow.y - OnboardingStyle.sectionSpacing - height
            active: root.auth !== null
            sourceComponent: LoginView {
                auth: root.auth
                embeddedInOnboarding: true
            }
        }
        ExitButton {
            id: notNow
            y: parent.height - height
            onClicked: root.finished()
        }
    }

    // Signed in: the confirmation, and after a while the way out under it.
    Item {
        id: confirmation
        objectName: "onboarding.signedIn"
        y: Math.max(0, root.sheetTop)
        x: 24
        width: root.width - 48
        height: Math.max(0, root.height - y - 24)
        opacity: root.signedIn ? 1 : 0
        visible: opacity > 0
        enabled: root.signedIn
        Behavior on opacity {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: root.stateSpring.durationMs; easing.type: root.stateSpring.type }
        }

        Heading {
            width: parent.width
            availableHeight: exitSlot.y - OnboardingStyle.sectionSpacing
            title: L10n.text("onboarding.signedIn")
            Text {
                objectName: "onboarding.signedIn.email"
                width: parent.width
                visible: text !== ""
                text: root.auth && root.auth.email ? root.auth.email : ""
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                maximumLineCount: 1
                horizontalAlignment: Text.AlignHCenter
                font: AppFont.onboardingBody
                color: OnboardingStyle.foreground
            }
        }
        Item {
            id: exitSlot
            width: Math.min(420, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            height: exit.showsExit ? signedInExit.height : 0
            y: parent.height - height

            ExitButton {
                id: signedInExit
                objectName: "onboarding.notNow.signedIn"
                opacity: exit.showsExit ? 1 : 0
                visible: opacity > 0
                onClicked: root.finished()
                Behavior on opacity {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: root.exitSpring.durationMs; easing.type: root.exitSpring.type }
                }
            }
        }
        // The way out takes the keyboard when it comes on the current page.
        Connections {
            target: exit
            function onShowsExitChanged() {
                if (exit.showsExit && root.isVisible)
                    signedInExit.forceActiveFocus()
            }
        }
    }

    // The heading of both states: the title and what follows it, 40 points under the
    // sheet's edge, scrolling when the room above the buttons is too small for it.
    component Heading: OnboardingScrollFallback {
        id: heading
        property string title
        flashTrigger: root.isVisible
        topPadding: 40
        spacing: OnboardingStyle.stackSpacing
        Text {
            width: parent.width
            text: heading.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: AppFont.weighted(AppFont.onboardingTitle, Font.DemiBold)
            color: OnboardingStyle.foreground
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    component ExitButton: OnboardingPlainButton {
        objectName: "onboarding.notNow"
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        text: L10n.text("onboarding.notNow")
        font: AppFont.onboardingBody
        // Buttons of this desktop answer Space; Return works here as well.
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
}
