import QtQuick
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.SettingsFeature

// The tray-panel pane: the auto-paste switch and the panel's shortcut.
SettingsPane {
    id: root
    objectName: "settings.menuBar"
    required property SettingsEnvironment environment

    AutoPasteSectionView {
        visible: section !== null
        section: root.environment.makeAutoPasteSection(root)
    }
    MenuBarHintSection { environment: root.environment }
}
