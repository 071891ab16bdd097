import QtQuick
import QtQuick.Window
import QtQuick.Controls
import QtQuick.Layouts
import Pinora.DesignSystem
import Pinora.AppUI
import Pinora.AccountFeature
import Pinora.SettingsFeature

// The settings window: a fixed 820 × 560 frame with the sidebar of the five panes and the
// selected pane beside it, and the sign-in sheet the account pane asks for.
Window {
    id: window
    objectName: "settings"
    required property SettingsEnvironment environment
    required property SettingsWindow windowState
    required property SettingsViewModel model
    // The program's store launch; none where the window is shown without a store (its tests).
    // While the store is closed the window shows why, with the retry, in place of its panes:
    // they all work on the open library and its services.
    property var library: null
    readonly property bool libraryClosed: library !== null && !library.isOpen

    title: L10n.text("settings.title")
    width: 820
    height: 560
    minimumWidth: 820
    maximumWidth: 820
    minimumHeight: 560
    maximumHeight: 560
    color: Theme.windowBackground
    palette.window: Theme.windowBackground
    palette.base: Theme.textBackground
    palette.button: Theme.textBackground
    palette.highlight: Theme.catFur
    palette.highlightedText: Theme.onCatFur
    // Text by state: a control that cannot be used now has to look it. (A colour given for
    // all states at once would stand for the disabled one too.)
    palette.active.windowText: Theme.foreground
    palette.active.text: Theme.foreground
    palette.active.buttonText: Theme.foreground
    palette.inactive.windowText: Theme.foreground
    palette.inactive.text: Theme.foreground
    palette.inactive.buttonText: Theme.foreground
    palette.disabled.windowText: window.disabledForeground
    palette.disabled.text: window.disabledForeground
    palette.disabled.buttonText: window.disabledForeground
    readonly property color disabledForeground:
        Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.35)

    // Ctrl+W closes this window and Ctrl+Q quits, as in the main window. While a shortcut
    // row records, the shortcuts pane takes those keys first and they are recorded instead.
    readonly property WindowCommands commands: WindowCommands { window: window }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        visible: !window.libraryClosed

        SettingsSidebar {
            Layout.preferredWidth: 200
            Layout.fillHeight: true
            selection: window.windowState.selection
            onSelected: pane => window.windowState.select(pane)
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            color: Qt.rgba(Theme.foreground.r, Theme.foreground.g, Theme.foreground.b, 0.12)
        }
        // Made again at every change of pane, so each pane starts from its initial state.
        Loader {
            id: detail
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: {
                switch (window.windowState.selection) {
                case "account": return accountPane
                case "menuBar": return menuBarPane
                case "shortcuts": return shortcutsPane
                case "about": return aboutPane
                default: return guidesPane
                }
            }
        }
    }

    Loader {
        objectName: "settings.libraryUnavailable"
        anchors.fill: parent
        active: window.libraryClosed && !window.library.isUpdating
        focus: active
        // Where the main window's screen lives; loaded by address, as the main window does.
        Component.onCompleted: {
            if (window.library)
                setSource("qrc:/qt/qml/Pinora/HomeFeature/StoreUnavailableLoader.qml",
                          { launch: window.library })
        }
    }

    Component { id: guidesPane; GuidesPane { environment: window.environment } }
    Component {
        id: accountPane
        AccountPane { environment: window.environment; model: window.model }
    }
    Component { id: menuBarPane; MenuBarTab { environment: window.environment } }
    Component {
        id: shortcutsPane
        ShortcutsTabView { environment: window.environment; hostWindow: window }
    }
    Component { id: aboutPane; AboutTab { environment: window.environment } }

    // The sign-in sheet; made afresh at every opening, so it starts idle.
    Popup {
        id: loginSheet
        objectName: "settings.login.sheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        closePolicy: Popup.NoAutoClose
        padding: 0
        width: 440
        height: 520
        visible: window.model.sheet === "login" && window.environment.authStore !== null
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.25) }
        onClosed: {
            if (loginLoader.item && loginLoader.item.screen.isBusy)
                loginLoader.item.screen.cancel()
            window.model.sheetClosed()
        }
        contentItem: Loader {
            id: loginLoader
            active: loginSheet.visible
            focus: true
            sourceComponent: LoginView {
                auth: window.environment.authStore
                brandedForSettings: true
                focus: true
                onDismissRequested: loginSheet.close()
            }
        }
    }

    // A signed-in account closes the sheet by itself.
    Connections {
        target: window.model
        function onAccountChanged() {
            if (window.model.accountState === "signedIn" && loginSheet.visible)
                loginSheet.close()
        }
    }

    AnnouncementRegion {}
}
