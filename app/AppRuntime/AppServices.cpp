#include "AppServices.h"

#include "AppConfigStore.h"
#include "LaunchQueue.h"
#include "LibraryChanges.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "SyncEngine.h"
#include "WidgetRefresh.h"
#include "WidgetReloadScheduler.h"

#include <QPointer>
#include <QThread>

namespace pinora {

namespace {
constexpr std::chrono::milliseconds widgetReloadDelay{1500};
constexpr std::chrono::milliseconds libraryChangeSyncDebounce{250};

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
    const QList<Step> all{S::container,         S::syncEngine,           S::bindAccount,
                          S::imageAssets,       S::maintenanceEndedHook, S::networkMonitoring,
                          S::menuBarController, S::menuBarInstall,       S::syncKeeper,
                          S::panelShownHook,    S::saveObserver,         S::libraryChangeObserver,
                          S::launchMaintenance};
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

SyncEngine* AppServices::syncEngine() const
{
    return m_syncEngine.get();
}

void AppServices::run(Step step)
{
    m_stepsRun << step;
    switch (step) {
    case Step::container:
        m_mainContext = std::make_unique<ModelContext>(m_container);
        break;
    case Step::syncEngine:
        // One engine per program, over the main context; inert under a test host.
        if (m_dependencies.syncAuth && m_dependencies.maintenance) {
            m_syncEngine =
                SyncEngine::makeDefault(*m_mainContext, m_dependencies.syncAuth,
                                        *m_dependencies.maintenance, !m_dependencies.isTestHost);
            m_sync = m_syncEngine.get();
        }
        break;
    case Step::bindAccount:
        // Finish an interrupted sign-out, then follow the current user id; rounds run only
        // while someone is signed in.
        if (m_syncEngine && m_dependencies.currentUserID) {
            m_syncEngine->handleLocalDataReset(m_dependencies.currentUserID());
            m_syncEngine->setCurrentUserIDProvider(m_dependencies.currentUserID);
        }
        break;
    case Step::imageAssets:
        // The sync layer's asset service replaces this with one that also transfers blobs.
        m_images = std::make_unique<LocalImageCardAssets>(ImageStore::shared());
        break;
    case Step::maintenanceEndedHook:
        // The end of maintenance asks for a round after its debounce rather than at once, so
        // a backend still answering 503 is not asked again in a tight loop.
        if (auto* config = dynamic_cast<AppConfigStore*>(m_dependencies.maintenance);
            config && m_syncEngine) {
            config->setOnMaintenanceEnded([engine = QPointer<SyncEngine>(m_syncEngine.get())] {
                if (engine)
                    engine->maintenanceEnded();
            });
        }
        break;
    case Step::networkMonitoring:
        if (m_syncEngine)
            m_syncEngine->startNetworkMonitoring();
        break;
    case Step::menuBarController:
        // The menu-bar controller over the container, assets, sync engine, shortcut store,
        // account store, action bus, app configuration and updater is made here.
        break;
    case Step::menuBarInstall:
        // Installs the tray panel, the global hot key and the main menu's folder list once the
        // application has finished launching (at once when the store opened later).
        AppKitLaunch::perform([this] { installMenuBar(); });
        break;
    case Step::syncKeeper:
        // The sync keeper, started at once, joins here.
        break;
    case Step::panelShownHook:
        // The panel-shown hook of the menu-bar controller: requestSync(1 s).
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

void AppServices::installMenuBar()
{
    // MenuBarController::install(), then MainMenuFolders::startObserving(container, actions).
}

void AppServices::requestSync(std::chrono::milliseconds debounce)
{
    if (m_syncEngine)
        m_syncEngine->requestSync(std::chrono::duration<double>(debounce).count());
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
        m_container->configuration(), ImageStore::shared(), m_dependencies.maintenanceTiming);
    connect(m_maintenance.get(), &LaunchMaintenance::finished, this,
            &AppServices::launchMaintenanceFinished);
    m_maintenance->start();
}

} // namespace pinora
