#pragma once

#include "CardAssets.h"
#include "LaunchMaintenance.h"
#include "ModelContainer.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace pinora {

class AppActions;
class AppConfigStore;
class AppSyncKeeper;
class AuthProviding;
class AuthStore;
class AutoPaste;
class AutoPastePlatform;
class KeyboardPlatform;
class MenuBarController;
class MenuBarSyncState;
class ModelContext;
class Pasteboard;
class SearchIndexer;
class ShortcutStore;
class SyncEngine;
class UpdateChecker;
class WidgetReloadScheduler;

// The long-lived services that exist only while the store is open, built once per process
// when StoreLaunch has opened it, and kept until the process ends.
//
// The construction order is fixed (plan()). The menu-bar controller is made here, over the
// desktop's keyboard, clipboard and key events that the program hands in; its tray icon,
// panel and hot key are installed through the launch queue, so that they come after the
// application has finished launching and before the updater starts. Under a test host the
// steps that reach outside the process are skipped: no account binding, menu-bar
// installation, observers or launch maintenance.
//
// The search indexer starts with the store, test host or not: without the search data it
// keeps, every search reads every card. It works on a thread of its own, so building the
// services never waits for it.
class AppServices final : public QObject {
    Q_OBJECT
public:
    enum class Step {
        container,
        searchIndexer,
        syncEngine,
        bindAccount,
        imageAssets,
        maintenanceEndedHook,
        networkMonitoring,
        menuBarController,
        menuBarInstall,
        syncKeeper,
        panelShownHook,
        saveObserver,
        libraryChangeObserver,
        launchMaintenance,
    };

    // What the menu bar works with on this desktop; none under a test host, and the tests'
    // doubles in theirs. It outlives the services.
    struct Desktop {
        KeyboardPlatform* keyboard = nullptr;
        Pasteboard* pasteboard = nullptr;
        AutoPastePlatform* autoPastePlatform = nullptr;
        AutoPaste* autoPaste = nullptr;
    };

    // What the scene graph hands over.
    struct Dependencies {
        bool isTestHost = false;
        // Whether the identity service was configured; kept for the services that need it.
        bool identityConfigured = false;
        // The account store, the backend's bearer tokens and the app configuration; sync
        // runs only with all three and a configured identity service.
        AuthStore* authStore = nullptr;
        std::shared_ptr<AuthProviding> tokenAuth;
        std::shared_ptr<AppConfigStore> appConfig;
        // The action bus, the shortcut store and the updater, passed on to the menu-bar
        // controller.
        AppActions* actions = nullptr;
        ShortcutStore* shortcuts = nullptr;
        UpdateChecker* updater = nullptr;
        Desktop desktop;
        // The main window as the menu bar reaches it: bring it up, and whether it is shown
        // (its home screen keeps the main menu's folder list then).
        std::function<void()> presentMainWindow;
        std::function<bool()> isMainWindowShown;
        LaunchMaintenance::Timing maintenanceTiming{};
    };

    // The construction order, without the steps skipped under a test host.
    static QList<Step> plan(bool isTestHost);
    static const char* name(Step step);

    AppServices(std::shared_ptr<ModelContainer> container, Dependencies dependencies,
                QObject* parent = nullptr);
    ~AppServices() override;

    const std::shared_ptr<ModelContainer>& container() const { return m_container; }
    // The main model context: the container's one context on the GUI thread.
    ModelContext& mainContext() const { return *m_mainContext; }
    // The card contents every screen reads through: the files here, and what is only on the
    // backend while a signed-in user is online.
    CardAssets& images() const { return *m_images; }
    // Keeps the store's search data up to date in the background.
    SearchIndexer& searchIndexer() const { return *m_indexer; }
    // Null without the account side (and under a test host): nothing to sync with.
    QObject* sync() const { return m_sync; }
    SyncEngine* syncEngine() const { return m_engine.get(); }
    MenuBarController& menuBar() const { return *m_menuBar; }
    QObject* syncKeeper() const { return m_syncKeeper; }
    WidgetReloadScheduler& widgetReloads() const { return *m_widgetReloads; }
    bool hasObservers() const { return m_widgetReloads != nullptr; }
    bool hasLaunchMaintenance() const { return m_maintenance != nullptr; }
    // The steps that ran, in order.
    const QList<Step>& stepsRun() const { return m_stepsRun; }

    // The panel-shown and library-change hooks ask through here; a sync request is a
    // debounce of the sync engine, nothing until it exists.
    void requestSync(std::chrono::milliseconds debounce);

signals:
    void launchMaintenanceFinished(qint64 previewsFilled, qint64 cardsCleaned);

private:
    void run(Step step);
    WidgetReloadScheduler& ensureWidgetReloads();
    void makeMenuBar();
    void installMenuBar();
    void observeSaves();
    void observeLibraryChanges();
    void runLaunchMaintenance();
    void makeSyncEngine();
    void makeImageAssets();
    void bindAccount();
    void startSyncKeeper();
    void startSearchIndexer();

    const Dependencies m_dependencies;
    std::shared_ptr<ModelContainer> m_container;
    std::unique_ptr<ModelContext> m_mainContext;
    std::unique_ptr<SearchIndexer> m_indexer;
    std::unique_ptr<CardAssets> m_images;
    std::unique_ptr<SyncEngine> m_engine;
    std::unique_ptr<AppSyncKeeper> m_keeper;
    std::unique_ptr<MenuBarSyncState> m_menuBarSyncState;
    std::unique_ptr<MenuBarController> m_menuBar;
    QObject* m_sync = nullptr;
    QObject* m_syncKeeper = nullptr;
    // The event stream waits after maintenance until a round got through.
    bool m_realtimeHeld = false;
    std::unique_ptr<WidgetReloadScheduler> m_widgetReloads;
    std::unique_ptr<LaunchMaintenance> m_maintenance;
    QList<Step> m_stepsRun;
};

} // namespace pinora
