import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.OnboardingFeature

// The first-run onboarding: six pages side by side in a strip that Next, Skip and a
// sideways drag move, on a canvas whose split follows the current page. It ends when the
// user signs in on the last page or leaves it with "Not now"; the root view then shows home.
Item {
    id: root
    objectName: "onboarding.pager"

    required property OnboardingEnvironment environment
    signal finished()

    // The smallest page the layout is drawn for.
    readonly property int minimumWidth: 375
    readonly property int minimumHeight: 647

    readonly property var geo: OnboardingLayout.pager(width, height, 0, 0)
    // A window closed to the tray keeps the onboarding; its pages then stop their timers,
    // polls and loops as if none were current.
    readonly property bool shown: !(Window.window && !Window.window.visible)
    readonly property real contentWidth: geo.contentWidth
    readonly property var pageSpring: OnboardingLayout.spring(0.4, 0.85)
    readonly property var footerSpring: OnboardingLayout.spring(0.5, 0.85)

    OnboardingPager {
        id: pager
        signedIn: root.environment && root.environment.auth ? root.environment.auth.isSignedIn : false
        contentWidth: root.contentWidth
        onFinished: root.finished()
    }
    readonly property alias pager: pager

    Component.onCompleted: next.forceActiveFocus()

    // The keyboard follows the current page: Next under the explanatory pages, the way out
    // on the sign-in page. A keyboard user who tabbed keeps seeing the focus ring.
    function focusCurrentPage() {
        const from = Window.activeFocusItem
        const reason = from && from.focusReason !== undefined ? from.focusReason : Qt.OtherFocusReason
        if (pager.isLoginPage)
            loginPage.takeFocus(reason)
        else
            next.forceActiveFocus(reason)
    }
    Connections {
        target: pager
        function onPageChanged() { root.focusCurrentPage() }
    }

    OnboardingCanvas {
        anchors.fill: parent
        split: root.geo.splits[pager.page]
        mascotHeight: root.geo.mascotHeight
        mascotOffsetX: root.geo.mascotOffsetX
        isLoginPage: pager.isLoginPage
        shown: root.shown
    }

    Item {
        id: content
        objectName: "onboarding.content"
        width: root.geo.contentWidth
        height: root.geo.contentHeight
        anchors.centerIn: parent
        scale: root.geo.scale
        clip: true

        // Under the pages, so their own buttons keep their clicks; a drag begun anywhere
        // else moves the strip.
        MouseArea {
            id: dragArea
            objectName: "onboarding.dragArea"
            anchors.fill: parent
            preventStealing: true
            property real startX: 0
            property real startY: 0
            onPressed: mouse => { startX = mouse.x; startY = mouse.y }
            onPositionChanged: mouse => pager.dragMoved(mouse.x - startX, mouse.y - startY)
            onReleased: mouse => pager.dragEnded(mouse.x - startX, root.contentWidth)
            onCanceled: pager.dragCancelled()
        }

        Row {
            id: strip
            objectName: "onboarding.strip"
            height: parent.height
            x: pager.drag - pager.page * root.contentWidth
            Behavior on x {
                enabled: !pager.isDragging && !Theme.reduceMotion
                NumberAnimation { duration: root.pageSpring.durationMs; easing.type: root.pageSpring.type }
            }

            OnboardingCopyPage {
                width: root.contentWidth; height: content.height
                isActive: pager.page === 0 && root.shown
                parallax: pager.parallaxes[0]
                enabled: pager.page === 0
                Accessible.ignored: !isActive
            }
            OnboardingMenuBarPage {
                width: root.contentWidth; height: content.height
                isActive: pager.page === 1 && root.shown
                parallax: pager.parallaxes[1]
                enabled: pager.page === 1
                Accessible.ignored: !isActive
            }
            OnboardingWidgetPage {
                width: root.contentWidth; height: content.height
                isActive: pager.page === 2 && root.shown
                parallax: pager.parallaxes[2]
                enabled: pager.page === 2
                Accessible.ignored: !isActive
            }
            OnboardingSyncPage {
                width: root.contentWidth; height: content.height
                isActive: pager.page === 3 && root.shown
                parallax: pager.parallaxes[3]
                enabled: pager.page === 3
                Accessible.ignored: !isActive
            }
            OnboardingAccessPage {
                width: root.contentWidth; height: content.height
                environment: root.environment
                isActive: pager.page === 4 && root.shown
                parallax: pager.parallaxes[4]
                enabled: pager.page === 4
                Accessible.ignored: !isActive
            }
            OnboardingLoginPage {
                id: loginPage
                width: root.contentWidth; height: content.height
                environment: root.environment
                sheetTop: root.geo.sheetTop
                isVisible: pager.page === 5 && root.shown
                onFinished: pager.finish()
                enabled: pager.page === 5
                Accessible.ignored: !isVisible
            }
        }

        Column {
            id: footer
            objectName: "onboarding.footer"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: root.geo.footerBottomPadding
            x: OnboardingStyle.contentPadding
            width: parent.width - 2 * OnboardingStyle.contentPadding
            spacing: root.geo.footerSpacing
            opacity: pager.isLoginPage ? 0 : 1
            enabled: !pager.isLoginPage
            visible: opacity > 0
            Accessible.ignored: pager.isLoginPage
            Behavior on opacity {
                enabled: !Theme.reduceMotion
                NumberAnimation { duration: root.footerSpring.durationMs; easing.type: root.footerSpring.type }
            }

            Row {
                objectName: "onboarding.pageIndicator"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 7
                Accessible.ignored: true
                Repeater {
                    model: 5
                    Rectangle {
                        required property int index
                        width: index === pager.page ? 24 : 8
                        height: 8
                        radius: 4
                        color: index === pager.page ? "#939393" : "#D9D9D9"
                        Behavior on width {
                            enabled: !Theme.reduceMotion
                            NumberAnimation { duration: root.footerSpring.durationMs; easing.type: root.footerSpring.type }
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: OnboardingStyle.buttonHeight

                OnboardingPlainButton {
                    id: skip
                    objectName: "onboarding.skip"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.text("onboarding.skip")
                    font: AppFont.onboardingBody
                    opacity: pager.skipVisible ? 1 : 0
                    enabled: pager.skipVisible
                    Accessible.ignored: !pager.skipVisible
                    onClicked: pager.skip()
                    Behavior on opacity {
                        enabled: !Theme.reduceMotion
                        NumberAnimation { duration: root.footerSpring.durationMs }
                    }
                }

                Button {
                    id: next
                    objectName: pager.nextKey
                    anchors.centerIn: parent
                    width: Math.min(420, parent.width - 2 * (skip.implicitWidth + 12))
                    height: OnboardingStyle.buttonHeight
                    text: L10n.text(pager.nextKey)
                    Accessible.name: text
                    onClicked: pager.next()
                    // Buttons of this desktop answer Space; Return works here as well.
                    Keys.onReturnPressed: pager.next()
                    Keys.onEnterPressed: pager.next()
                    contentItem: Text {
                        text: next.text
                        textFormat: Text.PlainText
                        font: AppFont.weighted(AppFont.onboardingBody, Font.DemiBold)
                        color: "white"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: OnboardingStyle.buttonCornerRadius
                        color: next.down ? Qt.darker(Theme.catFur, 1.15) : Theme.catFur
                        OnboardingFocusRing {
                            cornerRadius: OnboardingStyle.buttonCornerRadius
                            shown: next.visualFocus
                        }
                    }
                }
            }
        }
    }
}
