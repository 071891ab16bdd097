#include "AppScenes.h"

#include "AccountServices.h"
#include "AppConfigStore.h"
#include "AppGroup.h"
#include "AppInfo.h"
#include "AuthStore.h"
#include "ClipStore.h"
#include "CrashReporting.h"
#include "DefaultsSuites.h"
#include "KeyboardLayout.h"
#include "LaunchQueue.h"
#include "ShareExports.h"
#include "ShortcutStore.h"
#include "SmartFolderVisibility.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QtConcurrent>

namespace pinora {

namespace {

UpdateChecker::Options builtInUpdaterOptions()
{
    const QVariantMap info = AppInfo::builtInInfo();
    UpdateChecker::Options options;
    options.feed = QUrl(QStringLiteral(PINORA_UPDATE_FEED_URL));
    options.currentVersion =
        AppInfo::infoValue(info, QStringLiteral("version")).value_or(QString());
    options.currentBuild = AppInfo::infoValue(info, QStringLiteral("buildNumber"))
                               .value_or(QString())
                               .toLongLong();
    return options;
}

} // namespace

bool AppScenes::isTestHost()
{
    static const bool hosted = qEnvironmentVariableIsSet(testHostVariable);
    return hosted;
}

AppScenes::AppScenes(QObject* parent) : AppScenes(Options{}, parent) {}

AppScenes::AppScenes(Options options, QObject* parent)
    : QObject(parent), m_testHost(options.testHost.value_or(isTestHost())),
      m_maintenanceTiming(options.maintenanceTiming), m_desktop(options.desktop)
{
    // The app configuration store and the deep-link router are made on first use.
    step("testHost");

    AppLaunch::registerObserver();
    step("launchQueue");

    SmartFolderVisibility::applyDefaults();
    step("hiddenSmartFolders");

    // The identity service is configured from its options file, never under a test host.
    if (!m_testHost) {
        m_account = std::make_unique<AccountServices>(
            [](const QUrl& url) { return QDesktopServices::openUrl(url); });
        m_identityConfigured = m_account->configure();
    }
    step("identity");

    CrashReporting::configure(m_identityConfigured);
    AnalyticsService::configure(m_identityConfigured);
    step("telemetry");

    // With a configured identity service the account store starts following the signed-in
    // user (every process of the user reaches the same keychain, so there is no group to
    // move it to). Links of the sign-in flows go to them.
    if (m_account) {
        m_authStore = &m_account->store();
        if (m_identityConfigured)
            m_account->start();
        m_linkHandlers.signIn = [account = m_account.get()](const QString& url) {
            return account->handleSignInLink(url);
        };
    }
    step("authStore");

    // Whether this build is still supported and whether the servers are in maintenance is
    // told to every build, with or without an account (never to a test host, which reaches
    // no server).
    if (!m_testHost)
        m_appConfig =
            AppConfigStore::live(AppInfo::builtInInfo().value(QStringLiteral("buildNumber")));

    if (!m_testHost) {
        // Removing a directory tree waits on the disk: not on the GUI thread.
        (void)QtConcurrent::run([] { (void)ShareExports::removeAll(ShareExports::root()); });
        step("shareExports");
    }

    m_actions = std::make_unique<AppActions>();
    step("actions");

    if (m_desktop.keyboard)
        m_layout = std::make_unique<KeyboardLayout>(m_desktop.keyboard);
    m_shortcuts = std::make_unique<ShortcutStore>(&DefaultsSuites::standard(), m_layout.get());
    step("shortcuts");

    // Windows on this desktop show in the taskbar by themselves: nothing to prepare before
    // the update dialog shows.
    m_network = std::make_unique<QNetworkAccessManager>();
    m_updater = std::make_unique<UpdateChecker>(
        [] {}, *m_network, options.updater.value_or(builtInUpdaterOptions()));
    step("updater");

    const ModelConfiguration configuration =
        options.configuration.value_or(ClipStore::configuration(AppGroup::identifier));
    const ImageStore images = options.images.value_or(ImageStore::shared());
    m_launch = std::make_unique<StoreLaunch>(
        configuration, images,
        [this](std::shared_ptr<ModelContainer> container) {
            return makeServices(std::move(container));
        },
        [](const Error& error, const char* context) { CrashReporting::record(error, context); },
        std::move(options.operations));
    step("storeLaunch");

    m_launch->open(StoreLaunch::Reason::launch);
    step("storeOpen");

    if (!m_testHost) {
        // Behind the menu-bar installation that the service graph queued when the store
        // opened just now.
        AppLaunch::perform([updater = QPointer<UpdateChecker>(m_updater.get())] {
            if (updater)
                updater->start();
        });
        step("updaterStart");
    }

    observeActivation();
    step("activationObserver");
}

AppScenes::~AppScenes() = default;

AuthStore* AppScenes::authStore() const
{
    return m_account ? &m_account->store() : nullptr;
}

AppServices* AppScenes::services() const
{
    return qobject_cast<AppServices*>(m_launch->services());
}

void AppScenes::step(const char* name)
{
    m_stepsRun << QString::fromLatin1(name);
}

StoreLaunch::Services AppScenes::makeServices(std::shared_ptr<ModelContainer> container) const
{
    AppServices::Dependencies dependencies;
    dependencies.isTestHost = m_testHost;
    dependencies.identityConfigured = m_identityConfigured;
    dependencies.authStore = m_authStore;
    dependencies.appConfig = m_appConfig;
    if (m_account)
        dependencies.tokenAuth = m_account->tokenAuth();
    dependencies.actions = m_actions.get();
    dependencies.shortcuts = m_shortcuts.get();
    dependencies.updater = m_updater.get();
    dependencies.desktop = m_desktop;
    dependencies.presentMainWindow = [this] { presentMainWindow(); };
    dependencies.isMainWindowShown = [this] { return isMainWindowShown(); };
    dependencies.maintenanceTiming = m_maintenanceTiming;
    return std::make_unique<AppServices>(std::move(container), dependencies);
}

void AppScenes::registerMainWindow(std::function<void()> present, std::function<bool()> isShown)
{
    m_presentMainWindow = std::move(present);
    m_isMainWindowShown = std::move(isShown);
}

void AppScenes::presentMainWindow() const
{
    if (m_presentMainWindow)
        m_presentMainWindow();
}

bool AppScenes::isMainWindowShown() const
{
    return m_isMainWindowShown && m_isMainWindowShown();
}

void AppScenes::observeActivation()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive)
                    retryStoreOpen();
            });
}

void AppScenes::retryStoreOpen()
{
    // Every activation while the store is unavailable tries again, off the GUI thread: an
    // open can wait seconds on another process's write.
    auto task = m_launch->openInBackground(StoreLaunch::Reason::automatic);
    QCoro::connect(std::move(task), this, [] {});
}

IncomingLinks::Outcome AppScenes::handleIncomingURL(const QString& url)
{
    return IncomingLinks::handle(url, m_linkHandlers);
}

} // namespace pinora
