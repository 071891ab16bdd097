#include "AppWindows.h"

#include "AppConfigStore.h"
#include "AppInstance.h"
#include "AppScenes.h"
#include "AppServices.h"
#include "AuthStore.h"
#include "CrashReporting.h"
#include "DeepLinkRouter.h"
#include "DefaultsSuites.h"
#include "FirstPageSignal.h"
#include "HomeEnvironment.h"
#include "L10n.h"
#include "LaunchQueue.h"
#include "Log.h"
#include "MaintenanceNotice.h"
#include "RootScreen.h"
#include "ShortcutStore.h"
#include "SyncEngine.h"
#include "SyncEngineState.h"
#include "WidgetReloadScheduler.h"
#include "X11Pasteboard.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <algorithm>

namespace pinora {

AppWindows::AppWindows(AppScenes& scenes, AppInstance& instance, QObject* parent)
    : QObject(parent), m_scenes(scenes)
{
    connect(&instance, &AppInstance::raiseRequested, this, &AppWindows::showMainWindow);
    // The menu bar's way to the main window.
    scenes.registerMainWindow([this] { showMainWindow(); }, [this] { return isMainWindowShown(); });
    // A test host has no URL handler.
    if (!scenes.testHost()) {
        m_deepLinks = std::make_unique<DeepLinkRouter>();
        scenes.setDeepLinkHandler(
            [router = m_deepLinks.get()](const QString& url) { return router->handle(url); });
        connect(&instance, &AppInstance::linkReceived, this,
                [this](const QString& link) { m_scenes.handleIncomingURL(link); });
    }
}

AppWindows::~AppWindows()
{
    // The window's content holds the pasteboard and the router; it goes first, and the
    // router is no longer handed links.
    m_engine.reset();
    m_scenes.setDeepLinkHandler({});
    m_scenes.registerMainWindow({}, {});
}

bool AppWindows::load()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine->setInitialProperties({{QStringLiteral("scenes"), QVariant::fromValue(&m_scenes)}});
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Main.qml")));
    const auto roots = m_engine->rootObjects();
    m_mainWindow = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_mainWindow) {
        qCCritical(log::app(), "the main window could not be made");
        return false;
    }
    m_firstPage = std::make_unique<FirstPageSignal>(*m_mainWindow);
    holdLaunchWorkForFirstFrame();
    // A test host has no menu-bar item.
    if (!m_scenes.testHost())
        installTray();
    provideHomeEnvironment();
    connect(m_scenes.launch(), &StoreLaunch::servicesChanged, this,
            &AppWindows::provideHomeEnvironment);
    m_mainWindow->installEventFilter(this);
    connect(m_mainWindow, &QWindow::activeChanged, this, [this] {
        if (m_mainWindow && m_mainWindow->isActive())
            fetchAppConfiguration();
    });
    // The store was just tried at launch: no retry for the first showing.
    present();
    // Learnt at launch too, whether or not the desktop hands the window the focus.
    fetchAppConfiguration();
    return true;
}

void AppWindows::holdLaunchWorkForFirstFrame()
{
    // What waits for the end of launching (the tray panel with its own engine and window,
    // the hot key, the updater) also waits for the main window's first frame: that frame is
    // what the user waits for. A window the desktop never exposes holds it up for so long.
    constexpr std::chrono::milliseconds longest{2000};
    AppLaunch::holdUntilDrained(longest);
    connect(
        m_mainWindow, &QQuickWindow::frameSwapped, this, [] { AppLaunch::runPending(); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void AppWindows::provideHomeEnvironment()
{
    AppServices* services = m_scenes.services();
    if (!services || m_homeEnvironment || m_scenes.testHost() || !m_mainWindow)
        return;
    m_pasteboard = std::make_unique<X11Pasteboard>();
    m_rootScreen = std::make_unique<RootScreenSelector>(DefaultsSuites::standard());
    // The services' card contents, shared with the tray panel: a card pulled from another
    // device shows and copies what only the backend holds.
    HomeEnvironment::Services home{services->mainContext(), services->images(), *m_pasteboard};
    home.actions = m_scenes.actions();
    home.rootScreen = m_rootScreen.get();
    home.deepLinks = m_deepLinks.get();
    home.shortcuts = m_shortcuts.data();
    // Once the program makes a sync engine, the home screen's sync button and manual sync
    // work through it; until then they show the signed-out state.
    home.syncEngine = qobject_cast<SyncEngineState*>(services->sync());
    if (const QPointer<SyncEngine> engine = services->syncEngine()) {
        home.sync.enabled = [engine] { return engine && engine->enabled(); };
        home.sync.isAutoSyncEnabled = [engine] { return engine && engine->isAutoSyncEnabled(); };
        home.sync.syncNow = [engine](bool onlyIfAutoSync) -> QCoro::Task<void> {
            if (!engine)
                co_return;
            auto round = engine->syncNow(onlyIfAutoSync);
            co_await round;
        };
    }
    if (std::shared_ptr<AppConfigStore> config = m_scenes.appConfig())
        home.maintenance = MaintenanceNotice::over(std::move(config));
    if (QPointer<AuthStore> auth = m_scenes.authStore())
        home.currentUserID = [auth] { return auth ? auth->userID() : std::nullopt; };
    home.recordFailure = [](const Error& error, const char* context) {
        CrashReporting::record(error, context);
    };
    // Widget reloads go through the services' debounce.
    home.reloadWidgets = [services] {
        if (services->hasObservers())
            services->widgetReloads().schedule();
    };
    m_homeEnvironment = std::make_unique<HomeEnvironment>(std::move(home));
    followUpdateRequirement();
    if (QPointer<AuthStore> auth = m_scenes.authStore())
        connect(auth, &AuthStore::userChanged, m_homeEnvironment.get(),
                &HomeEnvironment::accountChanged);
    m_mainWindow->setProperty("homeEnvironment", QVariant::fromValue(m_homeEnvironment.get()));
}

void AppWindows::followUpdateRequirement()
{
    const std::shared_ptr<AppConfigStore> config = m_scenes.appConfig();
    if (!config || !m_rootScreen)
        return;
    RootScreenSelector* root = m_rootScreen.get();
    const auto follow = [root, store = config.get()] {
        if (store->isUpdateRequired() && !root->updateRequired())
            qCInfo(log::app(), "update required: this build is no longer supported");
        root->setUpdateRequired(store->isUpdateRequired());
    };
    follow();
    connect(config.get(), &AppConfigStore::isUpdateRequiredChanged, root, follow);
}

void AppWindows::fetchAppConfiguration()
{
    // Whether this build is still supported and whether maintenance is announced are asked
    // for whenever the window comes up or to the front; fetches in flight are joined.
    if (const std::shared_ptr<AppConfigStore> config = m_scenes.appConfig())
        MaintenanceNotice::over(config).refresh();
}

void AppWindows::showMainWindow()
{
    present();
    // A window already in front is not activated again: it asks here.
    fetchAppConfiguration();
    m_scenes.retryStoreOpen();
}

void AppWindows::setTrayShown(bool shown)
{
    if (m_tray)
        m_tray->setVisible(shown);
}

void AppWindows::setMainMenu(QObject* commands)
{
    if (m_mainWindow)
        m_mainWindow->setProperty("mainMenu", QVariant::fromValue(commands));
}

void AppWindows::setSettings(QObject* settings)
{
    if (m_mainWindow)
        m_mainWindow->setProperty("settings", QVariant::fromValue(settings));
}

void AppWindows::setOnboarding(QObject* environment)
{
    if (m_mainWindow)
        m_mainWindow->setProperty("onboardingEnvironment", QVariant::fromValue(environment));
}

QQuickWindow* AppWindows::mainWindow() const
{
    return m_mainWindow;
}

QQmlEngine* AppWindows::engine() const
{
    return m_engine.get();
}

void AppWindows::setUpdater(QObject* updater)
{
    if (m_mainWindow)
        m_mainWindow->setProperty("updater", QVariant::fromValue(updater));
}

void AppWindows::setShortcuts(ShortcutStore* shortcuts)
{
    m_shortcuts = shortcuts;
    if (m_homeEnvironment)
        m_homeEnvironment->setShortcuts(shortcuts);
}

bool AppWindows::isMainWindowShown() const
{
    return m_mainWindow && m_mainWindow->isVisible();
}

void AppWindows::present()
{
    if (!m_mainWindow)
        return;
    // Taken off the screen behind Qt's back (another workspace, hidden by the desktop): Qt
    // still counts it visible, so show() alone would do nothing.
    if (m_mainWindow->isVisible() && !m_mainWindow->isExposed())
        m_mainWindow->hide();
    if (m_mainWindow->windowStates() & Qt::WindowMinimized)
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->requestActivate();
}

bool AppWindows::eventFilter(QObject* watched, QEvent* event)
{
    // The close itself runs on; what is left on screen is known once it has.
    if (watched == m_mainWindow && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &AppWindows::quitWithoutAWayBack, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void AppWindows::quitWithoutAWayBack()
{
    // With the store open, the hot key and its panel lead back to a closed window; with no
    // store and no tray, nothing but another start would, and a program the user can
    // neither see nor reach is one they cannot quit either.
    if (m_scenes.services() || QSystemTrayIcon::isSystemTrayAvailable())
        return;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    if (std::any_of(windows.begin(), windows.end(), [](QWindow* w) { return w->isVisible(); }))
        return;
    qCInfo(log::app(), "the last window closed with no tray and no library open: quitting");
    QCoreApplication::quit();
}

void AppWindows::installTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCInfo(log::app(), "no system tray; the main window is the way in");
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->addAction(l10n::text(QStringLiteral("tray.open")), this,
                          &AppWindows::showMainWindow);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(l10n::text(QStringLiteral("tray.quit")), qApp, &QCoreApplication::quit);
    m_tray = std::make_unique<QSystemTrayIcon>(QIcon(QStringLiteral(":/icons/pinora.svg")));
    m_tray->setToolTip(QStringLiteral("Pinora"));
    m_tray->setContextMenu(m_trayMenu.get());
    // The menu-bar panel takes over the click once it exists; until then it opens the window.
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    showMainWindow();
            });
    m_tray->show();
}

} // namespace pinora
