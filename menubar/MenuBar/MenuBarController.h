#pragma once

#include "MenuBarCopyGate.h"
#include "MenuBarDropHold.h"
#include "MenuBarFocusReturn.h"
#include "MenuBarPanel.h"
#include "MenuBarPanelActions.h"
#include "MenuBarSyncLine.h"
#include "PanelPlacement.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QQmlComponent;
class QQmlEngine;
class QQmlIncubationController;
class QQmlIncubator;
class QSystemTrayIcon;

namespace pinora {

class AppActions;
class AutoPaste;
class AutoPastePlatform;
class DefaultsSuite;
class CardAssets;
class KeyboardPlatform;
class UpdateChecker;
class MenuBarPanel;
class ModelContext;
class Pasteboard;
class ShortcutStore;
struct ShortcutCombo;

// Everything Pinora shows outside its main window: the tray icon, the panel of cards it
// opens (a frameless tool window that stays on top, placed by the tray icon or the
// pointer), the status menu, and the global hot key that toggles the panel from any
// program. It decides when the panel opens and closes, gives the focus back to the
// window that was in front, and types Shift+Insert there after a card was chosen when the
// user allowed it. GUI thread only.
class MenuBarController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPanelShown READ isPanelShown NOTIFY panelShownChanged)
public:
    struct Services {
        // What the panel works with: the store, assets, clipboard, shortcuts, auto-paste,
        // updater and preferences.
        MenuBarPanel::Services panel;
        KeyboardPlatform* keyboard = nullptr;
        AutoPastePlatform* desktop = nullptr;
        AppActions* actions = nullptr;
        // Whether the backend requires a newer build (the home screen is then unreachable).
        std::function<bool()> isUpdateRequired;
        // Brings up the main window: the shell's own presentation.
        std::function<void()> presentMainWindow;
        // The sync engine's and the account's state, read each time the status menu
        // opens; without it nobody counts as signed in.
        std::function<MenuBarSyncLine::Inputs()> syncState;
    };

    // How often and how long the copy hand-off waits for the origin to be in front again.
    static constexpr int focusPolls = 50;
    static constexpr std::chrono::milliseconds focusPollInterval{20};
    static constexpr std::chrono::milliseconds settleBeforePaste{60};

    explicit MenuBarController(Services services, QObject* parent = nullptr);
    // Releases the hot key and removes the tray icon, so that a rebuilt controller can
    // take over.
    ~MenuBarController() override;

    // The tray icon, the panel window and the hot key; once. The panel's window is made a
    // few milliseconds per turn of the event loop after this returns, so that the program
    // stays responsive while it is: a panel asked for before it is ready shows once it is.
    void install();
    bool isInstalled() const { return m_installed; }
    // The panel's window has been made (panelWindow() is set from then on).
    bool isPanelReady() const { return m_window; }

    bool isPanelShown() const;
    // The panel is shown and has the keyboard: main-menu commands go to it then.
    bool panelHasKeyboard() const;
    QQuickWindow* panelWindow() const { return m_window; }
    MenuBarPanel* panel() const { return m_panel.get(); }
    MenuBarPanelActions& panelActions() { return m_panelActions; }
    MenuBarCopyGate& copyGate() { return m_copyGate; }
    MenuBarDropHold& dropHold() { return m_dropHold; }
    MenuBarFocusReturn& focusReturn() { return m_focusReturn; }

    // Called each time the panel has been shown.
    std::function<void()> onPanelShown;

    Q_INVOKABLE void toggle();
    // A left click on the tray icon: toggles, unless that click is what just closed the panel.
    void trayClicked();
    // A right click on the tray icon: the status menu.
    void trayMenuClicked();
    void showPanel();
    void closePanel(MenuBarFocusReturn::Close mode);
    void showStatusMenu();
    void openMainWindow(const std::optional<QUuid>& folder);
    void showUpdate();
    // The panel finished writing a card; `stillHoldsCopy` tells whether the clipboard still
    // holds that card's content after somebody else took it over.
    void handleCopied(MenuBarCopyGate::Ticket ticket,
                      std::function<QCoro::Task<bool>()> stillHoldsCopy);

    // The tray's picture, with the dot of a waiting update when `updateWaiting`.
    static QIcon statusIcon(bool updateWaiting);

    // The status menu's first line, worked out afresh from the sync state.
    MenuBarSyncLine syncLine() const;

    bool registerHotKey(const ShortcutCombo& combo);
    void unregisterHotKey();

    // From the panel window.
    Q_INVOKABLE void escapePressed();
    Q_INVOKABLE void panelFocusLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void panelShownChanged();
    void panelReady();
    void statusMenuAboutToShow(QMenu* menu);

private:
    void makePanelWindow();
    void panelWindowMade(QObject* made);
    void applyTheme(QMenu& menu) const;
    void refreshStatusIcon();
    // The tray icon when the tray says where it is, else the pointer.
    QRect panelAnchor() const;
    // Places the panel by `anchor`, on the side it opened on while it is open.
    void placePanel(const QRect& anchor);
    void showPanelNow();
    // Shows the panel once Qt no longer counts it as focused since it was last hidden.
    QCoro::Task<> showOnceInactive();
    // Hides the panel and settles where the focus goes by `trigger`; without one that waits
    // for the tray click that may have closed it (settleClose()).
    void hidePanel(std::optional<MenuBarFocusReturn::Trigger> trigger);
    void trayActivated(MenuBarFocusReturn::Trigger trigger);
    void settleClose(MenuBarFocusReturn::Trigger trigger, bool clickedOnItem);
    void didClose(MenuBarFocusReturn::Trigger trigger);
    void activate(const std::optional<ActiveWindow>& window);
    bool pinoraIsActive() const;
    bool shouldClose();
    // The window manager handing the focus to another window of ours, not the user moving it.
    bool isHandBack(const QWindow* focus) const;
    void pressedOnOwnWindow();
    void closeOnFocusLoss();
    // Runs the consent prompt with the shown panel kept open, and gives the panel the
    // keyboard back after it.
    void keepPanelAround(const std::function<void()>& ask);
    QCoro::Task<> watchHold();
    QCoro::Task<> pasteWhenFocused(MenuBarCopyGate::Ticket ticket, ActiveWindow origin,
                                   std::function<QCoro::Task<bool>()> stillHoldsCopy);

    Services m_services;
    MenuBarPanelActions m_panelActions;
    MenuBarFocusReturn m_focusReturn;
    MenuBarCopyGate m_copyGate;
    MenuBarDropHold m_dropHold;
    std::unique_ptr<MenuBarPanel> m_panel;
    std::unique_ptr<QQmlEngine> m_engine;
    // The panel window's component and its making, dropped before the engine.
    std::unique_ptr<QQmlComponent> m_component;
    std::unique_ptr<QQmlIncubationController> m_incubation;
    std::unique_ptr<QQmlIncubator> m_incubator;
    QPointer<QQuickWindow> m_window;
    // The panel was asked for while its window was still being made.
    bool m_showWhenReady = false;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    bool m_installed = false;
    bool m_closingDeliberately = false;
    // A show waits for the hidden panel to lose the focus; toggling again calls it off. The
    // number of the show awaited, 0 while none is.
    quint64 m_awaitedShow = 0;
    quint64 m_shows = 0;
    // When the panel last closed by losing the focus: a tray click that took the focus
    // away closes the panel rather than opening it again.
    qint64 m_lostFocusAt = -1;
    // The panel closed on losing the focus and its focus return waits to know whether a
    // tray click did it; the count of such closes tells a stale wait from the current one.
    bool m_closeUnresolved = false;
    quint64 m_unresolvedCloses = 0;
    // Since the panel was last shown: how long ago, whether the user pressed a mouse button
    // on another window of ours, and whether the panel took the focus back from one.
    QElapsedTimer m_shownFor;
    bool m_pressedSinceShow = false;
    bool m_tookFocusBack = false;
    // A prompt asked from the panel is open: the focus it takes, and the clicks on it, are
    // no reason to close the panel.
    int m_promptsOpen = 0;
    // What the shown panel was placed by, invalid while it is hidden; a panel that grows
    // is placed again by it.
    QRect m_panelAnchor;
    // The side of its anchor the shown panel opened on, kept while it is open.
    std::optional<PanelPlacement::Side> m_panelSide;
    std::optional<std::pair<quint32, int>> m_registeredHotKey;
};

} // namespace pinora
