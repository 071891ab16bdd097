import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI

// The panel's content: the header with the folder picker, the notices, the cards of the
// shown folder and the footer; the status toast floats above the footer.
FocusScope {
    id: root
    required property var panel

    implicitHeight: column.implicitHeight + 20

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 8

        MenuBarPanelHeader {
            panel: root.panel
            Layout.fillWidth: true
            // The user chose where to look; what comes next is a card of it.
            onFolderChosen: cards.takeKeyboard()
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.secondaryForeground; opacity: 0.25 }
        MenuBarUpdateNotice {
            Layout.fillWidth: true
            visible: root.panel.hasPendingUpdate
            onShow: root.panel.showUpdate()
        }
        MenuBarAutoPasteNotice { panel: root.panel; Layout.fillWidth: true }
        MenuBarCardsSection {
            id: cards
            panel: root.panel
            Layout.fillWidth: true
            visible: root.panel.hasScope
        }
        MenuBarEmptyState { Layout.fillWidth: true; visible: !root.panel.hasScope }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.secondaryForeground; opacity: 0.25 }
        MenuBarDuplicateNotice {
            Layout.fillWidth: true
            visible: root.panel.hasDuplicatePrompt
            message: root.panel.duplicateMessage
            onCancel: root.panel.cancelDuplicate()
            onAdd: root.panel.confirmDuplicate()
        }
        MenuBarPanelFooter { panel: root.panel; Layout.fillWidth: true }
    }

    // Where a drop lands.
    Rectangle {
        anchors.fill: parent
        anchors.margins: 4
        visible: root.panel.isDragOver
        radius: 12
        color: Qt.rgba(Theme.catInk.r, Theme.catInk.g, Theme.catInk.b, 0.08)
        border.width: 2
        border.color: Theme.catInk
    }

    MenuBarStatusToast {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 44
        text: root.panel.status
    }

    // Folder slots and next / previous folder.
    Repeater {
        model: root.panel.folderMenu
        Item {
            required property var modelData
            Shortcut {
                enabled: modelData.slot > 0 && root.panel.folderSlotSequence.length > 0
                sequence: root.panel.folderSlotSequence + modelData.slot
                onActivated: root.panel.selectSlot(modelData.slot)
            }
        }
    }
    Shortcut {
        enabled: root.panel.nextFolderSequences.length > 0
        sequences: root.panel.nextFolderSequences
        onActivated: root.panel.cycleFolder(1)
    }
    Shortcut {
        enabled: root.panel.previousFolderSequences.length > 0
        sequences: root.panel.previousFolderSequences
        onActivated: root.panel.cycleFolder(-1)
    }
    AnnouncementRegion {}
    Connections {
        target: root.panel
        function onAnnounced(text) { ScreenReader.post(text) }
    }
}
