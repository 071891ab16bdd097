import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.AccountFeature

// The login screen in its three places: inside the onboarding's last page, as the
// settings sheet on the dark brand canvas with the mascot, and as the home screen's plain
// sheet with the program's icon. The presenter closes the sheet on `dismissRequested`.
FocusScope {
    id: root
    objectName: "login"

    required property AuthStore auth
    property bool embeddedInOnboarding: false
    property bool brandedForSettings: false
    readonly property alias screen: screen
    readonly property int minimumWidth: screen.variant === LoginScreen.Embedded ? 0 : 400
    readonly property int minimumHeight: screen.variant === LoginScreen.Embedded ? 0
                                         : (brandedForSettings ? 520 : 440)
    signal dismissRequested()

    implicitWidth: Math.max(minimumWidth, 420)
    // Embedded, as high as what it shows, so the page can keep its way out under it.
    implicitHeight: screen.variant === LoginScreen.Embedded ? embedded.implicitHeight
                                                            : Math.max(minimumHeight, 300)
    focus: true

    LoginScreen {
        id: screen
        auth: root.auth
        embeddedInOnboarding: root.embeddedInOnboarding
        brandedForSettings: root.brandedForSettings
        onDismissRequested: root.dismissRequested()
    }

    // Escape cancels a sheet; on the embedded page it only ends a sign-in under way.
    Keys.onEscapePressed: event => {
        if (screen.variant !== LoginScreen.Embedded) {
            screen.cancel()
        } else {
            event.accepted = screen.isBusy
            screen.cancelSignIn()
        }
    }
    // The buttons turn off while a sign-in runs and the keyboard would go with them: the
    // view keeps it, so that Escape still reaches it.
    Connections {
        target: screen
        function onIsBusyChanged() {
            if (screen.isBusy && root.activeFocus)
                root.forceActiveFocus()
        }
    }

    component StatusLines: ColumnLayout {
        property bool onCanvas: false
        spacing: 4
        Text {
            objectName: "login.errorLine"
            Layout.fillWidth: true
            visible: screen.hasErrorMessage
            text: screen.errorMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: AppFont.detail
            color: parent.onCanvas ? "white" : "#FF3B30"
        }
        Text {
            objectName: "login.notConfiguredLine"
            Layout.fillWidth: true
            visible: !screen.isIdentityConfigured
            text: L10n.text("login.error.notConfigured")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: AppFont.detail
            color: parent.onCanvas ? Qt.rgba(1, 1, 1, 0.85) : Theme.secondaryForeground
        }
    }

    component Buttons: SignInButtons {
        Layout.fillWidth: true
        usesBrandCanvas: screen.usesBrandCanvas
        appleWhite: screen.appleButtonIsWhite(screen.usesBrandCanvas, Theme.dark)
        takesFocus: screen.variant !== LoginScreen.Embedded
        enabled: screen.buttonsEnabled
        // Buttons that cannot sign in (this copy has no sign-in) look it, as disabled
        // controls do, rather than live.
        opacity: screen.isBusy ? 0.6 : enabled ? 1 : 0.4
        onAppleClicked: screen.signInWithApple()
        onGoogleClicked: screen.signInWithGoogle()
    }

    // Embedded in the onboarding page, which brings its own heading.
    ColumnLayout {
        id: embedded
        visible: screen.variant === LoginScreen.Embedded
        anchors.centerIn: parent
        width: Math.min(420, root.width)
        spacing: 12
        StatusLines {
            Layout.fillWidth: true
            onCanvas: true
        }
        Buttons {}
        // The page has no Cancel of its own, but a sign-in whose browser page was closed
        // would otherwise hold the buttons for ten minutes.
        LoginCancelButton {
            objectName: "login.cancel.embedded"
            Layout.alignment: Qt.AlignHCenter
            visible: screen.isBusy
            onCanvas: true
            onClicked: screen.cancelSignIn()
        }
    }

    // The home screen's sheet.
    Rectangle {
        visible: screen.variant === LoginScreen.PlainSheet
        anchors.fill: parent
        color: Theme.windowBackground

        LoginCancelButton {
            objectName: "login.cancel"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 12
            onCanvas: false
            onClicked: screen.cancel()
        }

        ColumnLayout {
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.topMargin: 24 + 44
            anchors.bottomMargin: 24
            width: Math.min(420, root.width) - 48
            spacing: 12

            Item { Layout.fillHeight: true }
            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 96
                Layout.preferredHeight: 96
                Layout.bottomMargin: 4
                source: "qrc:/account/AppIconImage.svg"
                sourceSize: Qt.size(192, 192)
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
            Text {
                Layout.fillWidth: true
                text: L10n.text("login.title")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: AppFont.weighted(AppFont.screenTitle, Font.Bold)
                color: Theme.foreground
            }
            Text {
                Layout.fillWidth: true
                text: L10n.text("login.subtitle")
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: AppFont.subtitle
                color: Theme.secondaryForeground
            }
            Item { Layout.fillHeight: true }
            StatusLines {
                Layout.fillWidth: true
            }
            Buttons {}
        }
    }

    // The settings sheet on the brand canvas.
    Item {
        id: branded
        visible: screen.variant === LoginScreen.BrandedSheet
        anchors.fill: parent

        readonly property real barHeight: 72
        readonly property real w: width
        readonly property real h: height - barHeight
        readonly property real headerHeight: Math.min(Math.max(h - 340, 96), Math.max(0.34 * h, 96))
        readonly property real mascotHeight: OnboardingStyle.mascotHeight(headerHeight, w)
        readonly property real mascotWidth: mascotHeight * OnboardingStyle.mascotAspectRatio

        Rectangle {
            anchors.fill: parent
            color: OnboardingStyle.headerBackground
        }
        BrandImage {
            name: "CatPairPeek"
            width: branded.mascotWidth
            height: branded.mascotHeight
            x: branded.w / 2 + OnboardingStyle.mascotOffsetX(branded.w) - width / 2
            y: branded.headerHeight - height
        }
        // The panel, its top corners rounded: a rounded rectangle whose lower half is
        // covered by a square one.
        Item {
            id: panel
            y: branded.headerHeight
            width: parent.width
            height: branded.h - branded.headerHeight
            Rectangle {
                anchors.fill: parent
                radius: OnboardingStyle.panelCornerRadius
                color: OnboardingStyle.panelBackground
            }
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: Math.min(parent.height, OnboardingStyle.panelCornerRadius)
                color: OnboardingStyle.panelBackground
            }
            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: OnboardingStyle.contentPadding
                anchors.rightMargin: OnboardingStyle.contentPadding
                anchors.topMargin: 32
                anchors.bottomMargin: 24
                spacing: 0
                ColumnLayout {
                    Layout.maximumWidth: 420
                    Layout.alignment: Qt.AlignHCenter
                    spacing: OnboardingStyle.stackSpacing
                    Text {
                        Layout.fillWidth: true
                        text: L10n.text("login.title")
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        font: AppFont.weighted(AppFont.onboardingTitle, Font.DemiBold)
                        color: OnboardingStyle.foreground
                    }
                    Text {
                        Layout.fillWidth: true
                        text: L10n.text("login.subtitle")
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: fontMetrics.lineSpacing + OnboardingStyle.titleSpacing
                        font: AppFont.onboardingBody
                        color: OnboardingStyle.foreground
                        FontMetrics {
                            id: fontMetrics
                            font: AppFont.onboardingBody
                        }
                    }
                }
                Item {
                    Layout.fillHeight: true
                    Layout.minimumHeight: OnboardingStyle.sectionSpacing
                }
                StatusLines {
                    Layout.maximumWidth: 420
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignHCenter
                    onCanvas: true
                }
                Buttons {
                    Layout.maximumWidth: 420
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: branded.barHeight
            color: OnboardingStyle.panelBackground
            LoginCancelButton {
                objectName: "login.cancel.branded"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.rightMargin: 20
                onCanvas: true
                onClicked: screen.cancel()
            }
        }
    }

    AnnouncementRegion {}
}
