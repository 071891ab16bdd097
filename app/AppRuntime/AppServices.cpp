#include "AppServices.h"

#include "APIError.h"
#include "AppConfigStore.h"
#include "AppSyncKeeper.h"
#include "AuthStore.h"
#include "ClipAssetService.h"
#include "LaunchQueue.h"
#include "LibraryChanges.h"
#include "MainMenuFolders.h"
#include "MaintenanceNotice.h"
#include "MenuBarController.h"
#include "MenuBarSyncState.h"
#include "ModelContext.h"
#include "NetworkMonitor.h"
#include "SaveNotifications.h"
#include "SearchIndexer.h"
#include "DefaultsSuites.h"
#include "SyncEngine.h"
#include "SyncPreferences.h"
#include "SyncedCardAssets.h"
#include "WidgetRefresh.h"
#include "WidgetReloadScheduler.h"

#include <QThread>

namespace pinora {

namespace {
constexpr std::chrono::milliseconds widgetReloadDelay{1500};
constexpr std::chrono::milliseconds libraryChangeSyncDebounce{250};
constexpr std::chrono::milliseconds panelShownSyncDebounce{1000};

bool skippedUnderTestHost(AppServices::Step step)
{
    using S = AppServices::Step;
    switch (step) {
    case S::bindAccount:
    case S::menuBarInstall:
    case S::saveObserver:
    case S::libraryChangeObserver:
    case S::launchMaintenance:
        return true;
    default:
        return false;
    }
}
} // namespace

QList<AppServices::Step> AppServices::plan(bool isTestHost)
{
    using S = Step;
    const QList<Step> all{S::container,         S::searchIndexer,        S::syncEngine,
                          S::bindAccount,       S::imageAssets,          S::maintenanceEndedHook,
                          S::networkMonitoring, S::menuBarController,    S::menuBarInstall,
                          S::syncKeeper,        S::panelShownHook,       S::saveObserver,
                          S::libraryChangeObserver, S::launchMaintenance};
    QList<Step> steps;
    for (Step step : all) {
        if (!isTestHost || !skippedUnderTestHost(step))
            steps << step;
    }
    return steps;
}

const char* AppServices::name(Step step)
{
    switch (step) {
    case Step::container:
        return "container";
    case Step::searchIndexer:
        return "searchIndexer";
    case Step::syncEngine:
        return "syncEngine";
    case Step::bindAccount:
        return "bindAccount";
    case Step::imageAssets:
        return "imageAssets";
    case Step::maintenanceEndedHook:
        return "maintenanceEndedHook";
    case Step::networkMonitoring:
        return "networkMonitoring";
    case Step::menuBarController:
        return "menuBarController";
    case Step::menuBarInstall:
        return "menuBarInstall";
    case Step::syncKeeper:
        return "syncKeeper";
    case Step::panelShownHook:
        return "panelShownHook";
    case Step::saveObserver:
        return "saveObserver";
    case Step::libraryChangeObserver:
        return "libraryChangeObserver";
    case Step::launchMaintenance:
        return "launchMaintenance";
    }
    return "";
}

AppServices::AppServices(std::shared_ptr<ModelContainer> container, Dependencies dependencies,
                         QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)), m_container(std::move(container))
{
    for (Step step : plan(m_dependencies.isTestHost))
        run(step);
}

AppServices::~AppServices() = default;

void AppServices::run(Step step)
{
    m_stepsRun << step;
    switch (step) {
    case Step::container:
        m_mainContext = std::make_unique<ModelContext>(m_container);
        break;
    case Step::searchIndexer:
        startSearchIndexer();
        break;
    case Step::syncEngine:
        makeSyncEngine();
        break;
    case Step::bindAccount:
        bindAccount();
        break;
    case Step::imageAssets:
        makeImageAssets();
        break;
    case Step::maintenanceEndedHook:
        // The end of maintenance asks for a round after its debounce rather than at once, so
        // a backend still answering 503 is not asked again in a tight loop.
        if (m_dependencies.appConfig && m_engine)
            m_engine->followMaintenanceEnd(*m_dependencies.appConfig);
        break;
    case Step::networkMonitoring:
        if (m_engine && m_engine->enabled())
            m_engine->startNetworkMonitoring();
        break;
    case Step::menuBarController:
        makeMenuBar();
        break;
    case Step::menuBarInstall:
        // Once the application has finished launching (at once when the store opened later),
        // and so before the updater, which the scene graph queues after this.
        AppLaunch::perform([self = QPointer<AppServices>(this)] {
            if (self)
                self->installMenuBar();
        });
        break;
    case Step::syncKeeper:
        startSyncKeeper();
        break;
    case Step::panelShownHook:
        m_menuBar->onPanelShown = [this] { requestSync(panelShownSyncDebounce); };
        break;
    case Step::saveObserver:
        observeSaves();
        break;
    case Step::libraryChangeObserver:
        observeLibraryChanges();
        break;
    case Step::launchMaintenance:
        runLaunchMaintenance();
        break;
    }
}

void AppServices::makeMenuBar()
{
    const Dependencies& d = m_dependencies;
    MenuBarController::Services parts;
    parts.panel = {m_mainContext.get(),
                   m_images.get(),
                   d.desktop.pasteboard,
                   d.shortcuts,
                   d.desktop.autoPaste,
                   d.updater,
                   &DefaultsSuites::appGroup(),
                   &DefaultsSuites::standard(),
                   [this](int ms) { requestSync(std::chrono::milliseconds(ms)); }};
    parts.keyboard = d.desktop.keyboard;
    parts.desktop = d.desktop.autoPastePlatform;
    parts.actions = d.actions;
    parts.isUpdateRequired = [config = d.appConfig] { return config && config->isUpdateRequired(); };
    parts.presentMainWindow = d.presentMainWindow;
    const QPointer<AuthStore> auth(d.authStore);
    m_menuBarSyncState = std::make_unique<MenuBarSyncState>(
        m_engine.get(), [auth] { return auth ? auth->userID() : std::nullopt; },
        d.appConfig ? MaintenanceNotice::over(d.appConfig) : MaintenanceNotice{});
    parts.syncState = [state = m_menuBarSyncState.get()] { return state->inputs(); };
    m_menuBar = std::make_unique<MenuBarController>(std::move(parts));
}

void AppServices::installMenuBar()
{
    m_menuBar->install();
    if (m_dependencies.actions)
        MainMenuFolders::start(*m_mainContext, *m_dependencies.actions,
                               m_dependencies.isMainWindowShown);
}

void AppServices::startSearchIndexer()
{
    // Before the services that save cards, so that it hears their first saves. It opens its
    // own connection on its own thread: a library met for the first time is indexed there.
    m_indexer = std::make_unique<SearchIndexer>(m_container->configuration());
    m_indexer->start();
}

void AppServices::requestSync(std::chrono::milliseconds debounce)
{
    if (m_engine)
        m_engine->requestSync(std::chrono::duration<double>(debounce).count());
}

void AppServices::makeSyncEngine()
{
    // Under a test host, and without the account side, there is nothing to sync with.
    const Dependencies& d = m_dependencies;
    if (d.isTestHost || !d.identityConfigured || !d.authStore || !d.tokenAuth || !d.appConfig)
        return;
    m_engine =
        SyncEngine::makeDefault(*m_mainContext, d.tokenAuth, *d.appConfig, d.identityConfigured);
    m_sync = m_engine.get();
}

void AppServices::makeImageAssets()
{
    // Without an engine nothing may reach the backend: a service that never asks it.
    const Dependencies& d = m_dependencies;
    auto service = m_engine
                       ? ClipAssetService::live(d.tokenAuth, m_engine->enabled())
                       : std::make_unique<ClipAssetService>(nullptr, ImageStore::shared(), false);
    // Signed out or offline, the screens see the files on this machine and nothing is asked.
    auto available = [engine = QPointer<SyncEngine>(m_engine.get()),
                      auth = QPointer<AuthStore>(d.authStore)] {
        return engine && engine->enabled() && auth && auth->userID().has_value() &&
               NetworkMonitor::shared().isOnline();
    };
    m_images = std::make_unique<SyncedCardAssets>(std::move(service), std::move(available));
}

void AppServices::bindAccount()
{
    // This program is the one writer of the local-data owner: it may keep it in memory.
    SyncPreferences::cacheLocalDataOwnerInThisProcess();
    AuthStore* auth = m_dependencies.authStore;
    if (!m_engine || !m_engine->enabled() || !auth)
        return;
    SyncEngine* engine = m_engine.get();
    const QPointer<AuthStore> weakAuth(auth);
    // Only a known account may finish an interrupted sign-out or judge who owns the data:
    // a keychain that has not answered yet is no sign-out.
    const auto bind = [engine, weakAuth] {
        if (!weakAuth)
            return;
        engine->handleLocalDataReset(weakAuth->userID());
        engine->setCurrentUserIDProvider(
            [weakAuth] { return weakAuth ? weakAuth->userID() : std::nullopt; });
    };
    if (auth->isAccountKnown())
        bind();
    else
        connect(auth, &AuthStore::isAccountKnownChanged, engine, bind, Qt::SingleShotConnection);
    // A new account owns the data only after the ownership check; whoever signed in wants
    // their cards in step at once, and asked for it with the sync that opened the sheet.
    auth->setOnUserIDChange(
        [weakEngine = QPointer<SyncEngine>(engine)](const std::optional<QString>& userID) {
            if (!weakEngine)
                return;
            weakEngine->checkLocalDataOwner();
            if (userID)
                weakEngine->requestSync(SyncEngine::changeDebounce);
        });
}

void AppServices::startSyncKeeper()
{
    AuthStore* auth = m_dependencies.authStore;
    if (!m_engine || !auth)
        return;
    SyncEngine* engine = m_engine.get();
    AppConfigStore* config = m_dependencies.appConfig.get();
    const QPointer<AuthStore> weakAuth(auth);
    m_keeper = std::make_unique<AppSyncKeeper>(AppSyncKeeper::Services{
        *engine, *config, [weakAuth] { return weakAuth ? weakAuth->userID() : std::nullopt; },
        [this, engine] {
            if (!m_realtimeHeld)
                engine->startRealtime();
        },
        [engine] { engine->stopRealtime(); }});
    // The app configuration can say that maintenance is over while the API still answers
    // 503. A stream opened at that moment meets maintenance, the configuration is fetched
    // again, says it is over again, and the stream reopens, without pause. So once the
    // backend was in maintenance, the stream waits for a round to get through: the end of
    // maintenance asks for one after its debounce, and backs off while the API refuses.
    m_realtimeHeld = config->isInMaintenance();
    connect(config, &AppConfigStore::isInMaintenanceChanged, m_keeper.get(), [this, config] {
        if (config->isInMaintenance())
            m_realtimeHeld = true;
        m_keeper->inputsChanged();
    });
    connect(engine, &SyncEngineState::isSyncingChanged, m_keeper.get(), [this, engine, config] {
        if (!m_realtimeHeld || engine->isSyncing() || config->isInMaintenance() ||
            engine->lastErrorCode() == APIError::maintenanceCode)
            return;
        m_realtimeHeld = false;
        m_keeper->inputsChanged();
    });
    connect(auth, &AuthStore::userChanged, m_keeper.get(), &AppSyncKeeper::inputsChanged);
    m_keeper->start();
    m_syncKeeper = m_keeper.get();
}

WidgetReloadScheduler& AppServices::ensureWidgetReloads()
{
    if (!m_widgetReloads)
        m_widgetReloads = std::make_unique<WidgetReloadScheduler>(widgetReloadDelay,
                                                                  [] { WidgetRefresh::reload(); });
    return *m_widgetReloads;
}

void AppServices::observeSaves()
{
    ensureWidgetReloads();
    QThread* gui = thread();
    // Direct, so that a save on the GUI thread is judged while its context is current. A
    // save of another thread's context (the launch maintenance) cannot be looked into from
    // here and counts as relevant.
    connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, this,
        [this, gui](ModelContext* context, const SavedChanges& changes) {
            if (QThread::currentThread() == gui) {
                m_widgetReloads->didSave(context, changes);
                return;
            }
            QMetaObject::invokeMethod(
                this, [this] { m_widgetReloads->schedule(); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void AppServices::observeLibraryChanges()
{
    ensureWidgetReloads();
    LibraryChanges::observe();
    connect(&LibraryChanges::instance(), &LibraryChanges::changed, this, [this] {
        m_widgetReloads->schedule();
        requestSync(libraryChangeSyncDebounce);
    });
}

void AppServices::runLaunchMaintenance()
{
    m_maintenance = std::make_unique<LaunchMaintenance>(
        m_container->configuration(), ImageStore::shared(), m_dependencies.maintenanceTiming,
        m_container->createdStore() ? LaunchMaintenance::OrphanCleanup::skip
                                    : LaunchMaintenance::OrphanCleanup::run);
    connect(m_maintenance.get(), &LaunchMaintenance::finished, this,
            &AppServices::launchMaintenanceFinished);
    m_maintenance->start();
}

} // namespace pinora
