import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The main window's content while the card store cannot be opened: what happened, a
// retry, and once a retry has failed, a reset after a confirmation. A disk too full to
// open the store on says so, with the room needed, and offers only the retry. A library
// whose store file is gone says it went missing. The shell
// decides everything; this screen shows its state and passes the two requests on.
Rectangle {
    id: root
    objectName: "storeUnavailable"

    property bool offersReset: false
    property bool isResetting: false
    property int failedAttempts: 0
    property bool isShortOfSpace: false
    property real spaceNeeded: 0
    property bool isLibraryMissing: false
    signal tryAgain()
    signal reset()

    readonly property real iconSize: 52 * Theme.textScale

    implicitWidth: 480
    implicitHeight: 420
    color: Theme.windowBackground

    StoreUnavailableScreen {
        id: screen
        offersReset: root.offersReset
        isResetting: root.isResetting
        failedAttempts: root.failedAttempts
        isShortOfSpace: root.isShortOfSpace
        spaceNeeded: root.spaceNeeded
        isLibraryMissing: root.isLibraryMissing
        onTryAgainRequested: root.tryAgain()
        onResetRequested: root.reset()
        onAttemptFailed: {
            if (!Theme.reduceMotion)
                bounce.restart()
            ScreenReader.post(screen.title)
        }
    }

    // The content as it is while it fits; scrolled, with its scroll bar shown, when not.
    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 64)
        readonly property bool overflows: content.implicitHeight + 64 > height
        interactive: overflows
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: scroller.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: content
            width: Math.max(0, scroller.width - 64)
            x: 32
            y: Math.max(32, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 16

            SymbolIcon {
                id: icon
                name: "externaldrive.badge.exclamationmark"
                color: "#FF9500"
                width: root.iconSize
                height: root.iconSize
                anchors.horizontalCenter: parent.horizontalCenter
                Accessible.ignored: true

                SequentialAnimation {
                    id: bounce
                    NumberAnimation { target: icon; property: "scale"; to: 1.18; duration: 140; easing.type: Easing.OutQuad }
                    NumberAnimation { target: icon; property: "scale"; to: 1.0; duration: 260; easing.type: Easing.OutBounce }
                }
            }

            Text {
                objectName: "storeUnavailable.title"
                width: parent.width
                text: screen.title
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.screenTitle, Font.DemiBold)
                color: Theme.foreground
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            Text {
                width: Math.min(360, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "storeUnavailable.message"
                text: screen.message
                textFormat: Text.PlainText
                font: AppFont.button
                color: Theme.secondaryForeground
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                enabled: screen.buttonsEnabled

                Button {
                    objectName: "storeUnavailable.retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Strings.text("store.unavailable.retry")
                    highlighted: true
                    font: AppFont.button
                    padding: 10
                    leftPadding: 20
                    rightPadding: 20
                    onClicked: screen.tryAgain()
                }

                Button {
                    id: resetButton
                    objectName: "storeUnavailable.reset"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Strings.text("store.reset.action")
                    font: AppFont.button
                    padding: 10
                    leftPadding: 20
                    rightPadding: 20
                    palette.buttonText: "#D70015"
                    visible: opacity > 0
                    opacity: screen.showsReset ? 1 : 0
                    Behavior on opacity {
                        enabled: !Theme.reduceMotion
                        NumberAnimation { duration: 250 }
                    }
                    onClicked: screen.askReset()
                }

                BusySpinner {
                    objectName: "storeUnavailable.progress"
                    anchors.horizontalCenter: parent.horizontalCenter
                    busy: screen.isResetting
                }
            }

            Text {
                width: parent.width
                text: AppInfo.displayName + " " + AppInfo.version
                textFormat: Text.PlainText
                font: AppFont.detail
                color: Theme.secondaryForeground
                opacity: 0.7
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }

    AnnouncementRegion {}

    Dialog {
        id: confirmation
        objectName: "storeUnavailable.confirmReset"
        // Placed and sized in the window's overlay rather than over the screen beneath it,
        // which put the dialog's height in a binding loop.
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, parent ? parent.width - 48 : 420)
        modal: true
        title: Strings.text("store.reset.confirm.title")
        visible: screen.confirmingReset
        closePolicy: Popup.CloseOnEscape
        onRejected: screen.cancelReset()
        onClosed: screen.cancelReset()
        // Added up from its parts here: the style's sum goes round through the wrapped
        // message's width and the button box's layout at every launch.
        implicitHeight: topPadding + bottomPadding + message.implicitHeight
                        + (header ? header.implicitHeight + spacing : 0)
                        + (footer ? footer.implicitHeight + spacing : 0)

        Label {
            id: message
            width: confirmation.availableWidth
            text: Strings.text("store.reset.confirm.message")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            Button {
                text: Strings.text("common.cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "storeUnavailable.confirmReset.action"
                text: Strings.text("store.reset.confirm.action")
                palette.buttonText: "#D70015"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: screen.confirmReset()
            }
        }
    }
}
