#pragma once

#include "CardAssets.h"
#include "LaunchMaintenance.h"
#include "ModelContainer.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <memory>

namespace pinora {

class AppActions;
class AppConfigStore;
class AppSyncKeeper;
class AuthProviding;
class AuthStore;
class ModelContext;
class SearchIndexer;
class SyncEngine;
class WidgetReloadScheduler;

// The long-lived services that exist only while the store is open, built once per process
// when StoreLaunch has opened it, and kept until the process ends.
//
// The construction order is fixed (plan()); a service that a later part of the program
// brings (the sync engine, the menu-bar controller, the sync keeper) has its step in the
// plan already and does nothing until that part plugs in at the spot marked for it. Under a
// test host the steps that reach outside the process are skipped: no account binding,
// menu-bar installation, observers or launch maintenance.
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

    // What the scene graph hands over. Objects of later parts are null until they exist.
    struct Dependencies {
        bool isTestHost = false;
        // Whether the identity service was configured; kept for the services that need it.
        bool identityConfigured = false;
        // The account store, the backend's bearer tokens and the app configuration; sync
        // runs only with all three and a configured identity service.
        AuthStore* authStore = nullptr;
        std::shared_ptr<AuthProviding> tokenAuth;
        AppConfigStore* appConfig = nullptr;
        // The action bus, passed on to the menu-bar controller.
        AppActions* actions = nullptr;
        // The shortcut store (ShortcutStore) and the updater wrapper join with the menu bar.
        QObject* shortcuts = nullptr;
        QObject* updater = nullptr;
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
    // Null until the sync engine, the menu-bar controller and the sync keeper exist.
    QObject* sync() const { return m_sync; }
    SyncEngine* syncEngine() const { return m_engine.get(); }
    QObject* menuBar() const { return m_menuBar; }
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
    QObject* m_sync = nullptr;
    QObject* m_menuBar = nullptr;
    QObject* m_syncKeeper = nullptr;
    std::unique_ptr<WidgetReloadScheduler> m_widgetReloads;
    std::unique_ptr<LaunchMaintenance> m_maintenance;
    QList<Step> m_stepsRun;
};

} // namespace pinora
