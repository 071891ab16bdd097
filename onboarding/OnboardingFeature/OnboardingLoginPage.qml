import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.AccountFeature
import Pinora.OnboardingFeature

// The last page: sign in, or leave with "Not now". Once someone is signed in it turns into
// a short confirmation; the pager then ends the onboarding, and should it still show 4 s
// after the page became current, the way out is offered here too.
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

    // The footer's buttons go away here: the keyboard moves on to the way out.
    onIsVisibleChanged: if (isVisible && !signedIn) notNow.forceActiveFocus()

    OnboardingSignInExit {
        id: exit
        isVisible: root.isVisible
        isSignedIn: root.signedIn
    }

    Column {
        id: form
        visible: !root.signedIn
        y: Math.max(0, root.sheetTop)
        x: 24
        width: root.width - 48
        height: root.height - y - 24
        spacing: 0

        Column {
            id: heading
            width: parent.width
            topPadding: 40
            spacing: OnboardingStyle.stackSpacing
            Text {
                width: parent.width
                text: L10n.text("onboarding.login.title")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font: AppFont.weighted(AppFont.onboardingTitle, Font.DemiBold)
                color: OnboardingStyle.foreground
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: L10n.text("login.subtitle")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                font: AppFont.onboardingBody
                color: OnboardingStyle.foreground
            }
        }
        Item { width: 1; height: Math.max(OnboardingStyle.sectionSpacing,
                                          form.height - heading.height - login.height - notNow.height - 24) }
        Loader {
            id: login
            width: parent.width
            active: root.auth !== null
            sourceComponent: LoginView {
                auth: root.auth
                embeddedInOnboarding: true
            }
        }
        Item { width: 1; height: OnboardingStyle.sectionSpacing }
        ExitButton { id: notNow; onClicked: root.finished() }
    }

    Column {
        objectName: "onboarding.signedIn"
        visible: root.signedIn
        y: Math.max(0, root.sheetTop)
        x: 24
        width: root.width - 48
        topPadding: 40
        spacing: OnboardingStyle.stackSpacing

        Text {
            width: parent.width
            text: L10n.text("onboarding.signedIn")
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            font: AppFont.weighted(AppFont.onboardingTitle, Font.DemiBold)
            color: OnboardingStyle.foreground
        }
        Text {
            width: parent.width
            visible: text !== ""
            text: root.auth ? root.auth.email : ""
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            font: AppFont.onboardingBody
            color: OnboardingStyle.foreground
        }
        ExitButton {
            objectName: "onboarding.notNow.signedIn"
            visible: exit.showsExit
            onClicked: root.finished()
        }
    }

    component ExitButton: Button {
        objectName: "onboarding.notNow"
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        flat: true
        text: L10n.text("onboarding.notNow")
        Accessible.name: text
        contentItem: Text {
            text: parent.text
            textFormat: Text.PlainText
            font: AppFont.onboardingBody
            color: "white"
            horizontalAlignment: Text.AlignHCenter
        }
        background: Item {}
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
    }
}
