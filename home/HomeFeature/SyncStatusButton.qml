import QtQuick
import QtQuick.Controls
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.HomeFeature

// The toolbar's round sync button: the arrows spin while a round or a manual request
// runs, a badge marks a failed round or a round that just succeeded, and with a failure
// a right click offers its details and a retry. A click always syncs (or signs in).
Item {
    id: root
    objectName: "home.sync"

    required property ManualSyncFlow flow
    readonly property alias model: model
    property real size: 30

    implicitWidth: size
    implicitHeight: size

    SyncStatusButtonModel {
        id: model
        flow: root.flow
    }

    Button {
        id: button
        anchors.fill: parent
        enabled: model.enabled
        padding: 0
        focusPolicy: Qt.TabFocus
        onClicked: model.click()

        background: Rectangle {
            radius: width / 2
            color: button.down ? Qt.rgba(0.5, 0.5, 0.5, 0.28)
                 : button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.18) : Qt.rgba(0.5, 0.5, 0.5, 0.1)
            border.width: button.visualFocus ? 2 : 0
            border.color: Theme.catFur
        }

        contentItem: Item {
            SymbolIcon {
                id: arrows
                objectName: "home.sync.icon"
                anchors.centerIn: parent
                width: root.size * 0.55
                height: width
                name: "arrow.triangle.2.circlepath"
                color: Theme.foreground
                opacity: button.enabled || model.busy ? 1 : 0.45
                Accessible.ignored: true

                RotationAnimator on rotation {
                    running: model.busy && !Theme.reduceMotion && presence.shows
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    onRunningChanged: if (!running) arrows.rotation = 0
                }
                SequentialAnimation on opacity {
                    running: model.busy && Theme.reduceMotion && presence.shows
                    loops: Animation.Infinite
                    NumberAnimation { to: 0.35; duration: 600 }
                    NumberAnimation { to: 1; duration: 600 }
                }
                // The arrows turn only while someone can see them.
                WindowPresence { id: presence }
            }
        }

        PlainToolTip {
            objectName: "syncStatus.tooltip"
            visible: button.hovered && !details.visible
            delay: 600
            text: model.tooltip
        }

        Accessible.name: model.label
        // Qt's accessibility has no separate value for a button: the state, then the hint.
        Accessible.description: [model.value, model.hint].filter(t => t.length > 0).join("\n")
    }

    // The error wins over the success mark; neither takes clicks.
    Item {
        objectName: "home.sync.badge"
        visible: model.badge !== SyncStatusButtonModel.None
        width: 14
        height: 14
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: -2
        Accessible.ignored: true

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.windowBackground
        }
        SymbolIcon {
            anchors.fill: parent
            anchors.margins: 1
            name: model.badge === SyncStatusButtonModel.Error ? "exclamationmark.circle.fill"
                                                              : "checkmark.circle.fill"
            color: model.badge === SyncStatusButtonModel.Error ? "#FF9500" : "#34C759"
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: if (model.hasIssue) contextMenu.popup()
    }

    Menu {
        id: contextMenu
        readonly property ThemedPalette themedPalette: ThemedPalette { target: contextMenu; theme: Theme }
        objectName: "home.sync.menu"
        MenuItem {
            objectName: "home.sync.menu.details"
            text: Strings.text("sync.status.details")
            onTriggered: model.openDetails()
        }
        MenuItem {
            objectName: "home.sync.menu.retry"
            text: Strings.text("sync.status.retry")
            onTriggered: root.flow.startManualSync()
        }
    }

    Popup {
        id: details
        readonly property ThemedPalette themedPalette: ThemedPalette { target: details; theme: Theme }
        objectName: "home.sync.details"
        y: root.height + 6
        x: Math.min(0, root.width - width)
        width: 280
        padding: 20
        visible: model.showSyncDetails
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: model.closeDetails()

        contentItem: Column {
            spacing: 12

            Text {
                objectName: "home.sync.details.title"
                width: details.availableWidth
                text: model.detailsTitle
                textFormat: Text.PlainText
                font: AppFont.weighted(AppFont.body, Font.DemiBold)
                color: Theme.foreground
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "home.sync.details.message"
                visible: model.detailsShowsIssue
                width: details.availableWidth
                text: model.detailsMessage
                textFormat: Text.PlainText
                font: AppFont.subheadline
                color: Theme.foreground
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "home.sync.details.code"
                visible: model.detailsShowsIssue
                width: details.availableWidth
                text: model.detailsCode
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                font: AppFont.caption
                color: Theme.foreground
                opacity: 0.65
                wrapMode: TextEdit.Wrap
            }
            Button {
                objectName: "home.sync.details.retry"
                text: Strings.text("sync.status.retry")
                highlighted: true
                enabled: model.enabled
                onClicked: model.retryFromDetails()
            }
        }

        background: Rectangle {
            radius: 10
            color: Theme.windowBackground
            border.width: 1
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }
    }
}
