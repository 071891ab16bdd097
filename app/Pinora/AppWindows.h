#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;
class QMenu;

namespace pinora {

class AppInstance;
class AppScenes;
class DeepLinkRouter;
class FirstPageSignal;
class HomeEnvironment;
class Pasteboard;
class ShortcutStore;
class RootScreenSelector;

// The program's windows and tray icon over the scene graph: the main window "main" with
// the root content or the store-unavailable screen, and the tray icon that opens it. The
// program keeps running in the tray when the window is closed.
class AppWindows final : public QObject {
    Q_OBJECT
public:
    AppWindows(AppScenes& scenes, AppInstance& instance, QObject* parent = nullptr);
    ~AppWindows() override;

    // False when the main window could not be made (a QML error, logged).
    bool load();

    // Shows the main window, un-minimised and in front, and retries a store that did not
    // open: the tray, a second start and a link all come this way.
    void showMainWindow();

    // The tray icon of the shell stands in while no tray panel has its own.
    void setTrayShown(bool shown);
    // The commands of the window's menu bar; none while the store is closed.
    void setMainMenu(QObject* commands);
    // The tray's shortcut store, for the card shortcuts and tips of the window; null when
    // the tray goes.
    void setShortcuts(ShortcutStore* shortcuts);
    // Visible or minimised: its home screen keeps the folder list of the menu current.
    bool isMainWindowShown() const;
    // What opens the settings window (its `open(pane)`); none leaves the window without.
    void setSettings(QObject* settings);
    // The onboarding's services, made with the tray's auto-paste; none in a test host.
    void setOnboarding(QObject* environment);
    // The engine the program's windows are made in; none before load().
    QQmlEngine* engine() const;
    // The main window; none before load().
    QQuickWindow* mainWindow() const;
    // The updater the forced-update screen offers; set once the program has one.
    void setUpdater(QObject* updater);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();
    void installTray();
    // Quits once the last window has closed while nothing could bring one back.
    void quitWithoutAWayBack();
    void holdLaunchWorkForFirstFrame();
    // Hands the main window's content what it needs once the store is open.
    void provideHomeEnvironment();
    // The root screen shows the forced update while the backend no longer supports us.
    void followUpdateRequirement();
    void fetchAppConfiguration();

    AppScenes& m_scenes;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_mainWindow;
    std::unique_ptr<FirstPageSignal> m_firstPage;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_trayMenu;
    // The process's general pasteboard, for the main window's content.
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<RootScreenSelector> m_rootScreen;
    std::unique_ptr<HomeEnvironment> m_homeEnvironment;
    QPointer<ShortcutStore> m_shortcuts;
    // Card links wait here for the home screen, also while the store is still closed.
    std::unique_ptr<DeepLinkRouter> m_deepLinks;
};

} // namespace pinora
