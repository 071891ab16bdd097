import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// Fifth page: auto-paste. Pinora types Shift+Insert into the app you were using once you
// allow it here; the mock list shows Pinora's row switching on when it may.
OnboardingPageLayout {
    id: page
    objectName: "onboarding.page.access"
    required property OnboardingEnvironment environment
    title: "onboarding.access.title"
    bodyText: "onboarding.access.body"
    mascot: "CatHelloBare"
    mascotPose: "peeking"
    mascotHeadHeight: 56
    hasFooter: true

    OnboardingAccessCheck {
        id: check
        environment: page.environment
        isActive: page.moving
    }

    illustration: MockCard {
        padding: 14
        Column {
            width: 268
            spacing: 10

            Row {
                spacing: 5
                opacity: dotsReveal.progress
                transform: Translate { y: dotsReveal.offsetValue }
                OnboardingReveal { id: dotsReveal; isActive: page.isActive; delay: 0.16; fromOffsetY: 6 }
                Repeater {
                    model: ["#FF5F57", "#FFBD2E", "#28C940"]
                    Rectangle { required property string modelData; width: 7; height: 7; radius: 3.5; color: modelData }
                }
            }
            Row {
                spacing: 7
                opacity: titleReveal.progress
                transform: Translate { y: titleReveal.offsetValue }
                OnboardingReveal { id: titleReveal; isActive: page.isActive; delay: 0.22; fromOffsetY: 6 }
                Rectangle {
                    width: 20; height: 20; radius: 5
                    color: "#0A84FF"
                    SymbolIcon { anchors.centerIn: parent; width: 13; height: 13; name: "keyboard"; color: "white" }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.text("onboarding.mock.accessibility")
                    textFormat: Text.PlainText
                    font: AppFont.weighted(AppFont.subheadline, Font.DemiBold)
                    color: "white"
                }
            }
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.12) }
            Column {
                width: parent.width
                spacing: 4
                Repeater {
                    model: [62, 44, 70]
                    Item {
                        id: placeholder
                        required property int modelData
                        required property int index
                        width: parent.width
                        height: 30
                        opacity: rowReveal.progress
                        transform: Translate { y: rowReveal.offsetValue }
                        OnboardingReveal { id: rowReveal; isActive: page.isActive
                            delay: 0.30 + 0.06 * placeholder.index; fromOffsetY: 6 }
                        Rectangle { x: 7; anchors.verticalCenter: parent.verticalCenter
                            width: 18; height: 18; radius: 4; color: Qt.rgba(1, 1, 1, 0.14) }
                        Rectangle { x: 33; anchors.verticalCenter: parent.verticalCenter
                            width: placeholder.modelData; height: 7; radius: 3.5; color: Qt.rgba(1, 1, 1, 0.14) }
                        OnboardingMockSwitch { anchors.right: parent.right; anchors.rightMargin: 7
                            anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                Rectangle {
                    id: ownRow
                    objectName: "onboarding.mock.ownRow"
                    width: parent.width
                    height: 30
                    radius: 8
                    color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b, 0.12)
                    border.width: 1
                    border.color: Qt.rgba(Theme.catFur.r, Theme.catFur.g, Theme.catFur.b,
                                          check.hasPermission ? 0 : 0.45)
                    opacity: ownReveal.progress
                    scale: ownReveal.scaleValue
                    OnboardingReveal { id: ownReveal; isActive: page.isActive; delay: 0.48; fromScale: 0.96; fromOffsetY: 6 }
                    Rectangle {
                        x: 7; anchors.verticalCenter: parent.verticalCenter
                        width: 18; height: 18; radius: 4; color: Theme.catFur
                        PawMark { anchors.centerIn: parent; width: 12; height: 12; foreground: "white" }
                    }
                    Text {
                        x: 33; anchors.verticalCenter: parent.verticalCenter
                        text: "Pinora"
                        textFormat: Text.PlainText
                        font: AppFont.weighted(AppFont.caption, Font.Medium)
                        color: "white"
                    }
                    OnboardingMockSwitch {
                        objectName: "onboarding.mock.ownSwitch"
                        anchors.right: parent.right; anchors.rightMargin: 7
                        anchors.verticalCenter: parent.verticalCenter
                        on: check.hasPermission
                    }
                }
            }
        }
    }

    footer: Item {
        id: footerBox
        implicitWidth: check.hasPermission ? granted.implicitWidth : grant.implicitWidth
        implicitHeight: 42
        width: implicitWidth
        height: implicitHeight
        // The button and the granted line cross-fade when permission arrives.
        readonly property var fade: OnboardingLayout.spring(0.35, 1.0)

        Button {
            id: grant
            objectName: "onboarding.grantAccessibility"
            opacity: check.hasPermission ? 0 : 1
            visible: !check.hasPermission || opacity > 0
            enabled: !check.hasPermission
            Behavior on opacity {
                enabled: !Theme.reduceMotion
                NumberAnimation { duration: footerBox.fade.durationMs; easing.type: footerBox.fade.type }
            }
            anchors.centerIn: parent
            height: 42
            leftPadding: 26
            rightPadding: 26
            flat: true
            text: L10n.text("settings.autoPaste.grant")
            Accessible.name: text
            onClicked: check.grant()
            contentItem: Text {
                text: grant.text
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.button, Font.DemiBold)
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(1, 1, 1, grant.down ? 0.26 : 0.16)
                border.color: Qt.rgba(1, 1, 1, 0.55)
                border.width: 1
                OnboardingFocusRing {
                    cornerRadius: height / 2
                    shown: grant.visualFocus
                }
            }
        }
        Row {
            id: granted
            objectName: "onboarding.accessibilityGranted"
            opacity: check.hasPermission ? 1 : 0
            visible: check.hasPermission || opacity > 0
            Behavior on opacity {
                enabled: !Theme.reduceMotion
                NumberAnimation { duration: footerBox.fade.durationMs; easing.type: footerBox.fade.type }
            }
            anchors.centerIn: parent
            spacing: 8
            Accessible.role: Accessible.StaticText
            Accessible.name: grantedText.text
            SymbolIcon { width: 18; height: 18; name: "checkmark.circle.fill"; color: "white"
                         anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: grantedText
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text(check.isAutoPasteOn ? "onboarding.access.granted"
                                                    : "settings.autoPaste.granted")
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.subtitle, Font.Medium)
                color: "white"
            }
        }
    }
}
