/*
 * Gathers the services behind the settings window, builds the window's scene over them and lends
 * that scene to the main window, which opens it. Long-lived services go into the environment once,
 * at construction, while the account services come from a callback, so each call reads the sync
 * engine and stores as they are then. The scene needs the QML engine of the windows, so they must
 * be loaded before this object is made.
 */
#include "AppSettings.h"

#include "AccountSignOut.h"
#include "AppConfigStore.h"
#include "AppInfo.h"
#include "AppScenes.h"
#include "AppServices.h"
#include "AppWindows.h"
#include "AuthStore.h"
#include "CardCopyOut.h"
#include "DefaultsSuites.h"
#include "MaintenanceNotice.h"
#include "SettingsEnvironment.h"
#include "SettingsRouter.h"
#include "SettingsScene.h"
#include "StoreLaunch.h"
#include "SyncEngine.h"

#include <QPointer>
#include <QQuickWindow>

namespace pinora {

namespace {

// The account services of a settings window made now: the sync engine of the open store,
// if any, and the account store.
SettingsViewModel::Services accountServices(AppScenes& scenes)
{
    SettingsViewModel::Services services;
    const QPointer<AuthStore> auth = scenes.authStore();
    services.auth = auth;
    if (const std::shared_ptr<AppConfigStore> config = scenes.appConfig())
        services.maintenance = MaintenanceNotice::over(config);
    AppServices* app = scenes.services();
    const QPointer<SyncEngine> engine = app ? app->syncEngine() : nullptr;
    // Without an engine the result carries only the account store and the maintenance notice; the
    // sync, reset and sign-out entries keep their defaults.
    if (!engine)
        return services;
    services.sync = engine.data();
    // The callbacks hold the engine through a QPointer, so one called after the engine is
    // destroyed does nothing instead of reaching a dead object.
    services.setAutoSync = [engine](bool enabled) {
        if (engine)
            engine->setAutoSyncEnabled(enabled);
    };
    services.resetLocalData = [engine]() -> QCoro::Task<void> {
        if (!engine)
            co_return;
        auto resetting = engine->resetLocalDataAfterSignOut();
        co_await resetting;
    };
    if (auth) {
        services.signOut = std::make_shared<const AccountSignOut>(
            AccountSignOut::Sync::of(*engine),
            [auth]() -> QCoro::Task<std::optional<SignInError>> {
                // An account store that has gone by now gives an error, so the caller does not
                // take the sign-out for done.
                if (!auth)
                    co_return SignInError(AuthError::notSignedIn());
                auto signingOut = auth->signOut();
                co_return co_await signingOut;
            },
            PushRegistration::disabled());
    }
    return services;
}

} // namespace

AppSettings::AppSettings(AppScenes& scenes, AppWindows& windows, Parts parts, QObject* parent)
    : QObject(parent), m_windows(windows)
{
    SettingsEnvironment::Services services;
    services.shortcuts = &parts.shortcuts;
    services.autoPaste = &parts.autoPaste;
    services.autoPastePlatform = &parts.autoPastePlatform;
    services.standardDefaults = &DefaultsSuites::standard();
    services.authStore = scenes.authStore();
    services.account = [&scenes] { return accountServices(scenes); };
    services.support.mail = MailClient::desktop();
    // `parts` ends with this constructor, so the callback captures the pasteboard's own address
    // and not a reference into `parts`.
    Pasteboard* board = &parts.pasteboard;
    services.support.copy = [board](const QString& text) {
        return ClipboardService::copyPlainText(text, *board);
    };
    services.supportAddress = AppInfo::supportEmail();
    m_environment = std::make_unique<SettingsEnvironment>(std::move(services));
    if (QQmlEngine* engine = windows.engine()) {
        m_scene =
            std::make_unique<SettingsScene>(*engine, *m_environment, SettingsRouter::shared());
        // The main window is looked up whenever the anchor is asked for, so no window pointer is
        // kept here.
        m_scene->setAnchor([&windows]() -> QWindow* { return windows.mainWindow(); });
        if (StoreLaunch* launch = scenes.launch()) {
            m_scene->setLibrary(launch);
            connect(launch, &StoreLaunch::servicesChanged, m_scene.get(),
                    &SettingsScene::renewAccountState);
        }
        windows.setSettings(m_scene.get());
    }
}

AppSettings::~AppSettings()
{
    // The main window holds a plain pointer to the scene. This body runs before the members are
    // destroyed, so the pointer is withdrawn while the scene still exists.
    m_windows.setSettings(nullptr);
}

void AppSettings::open(const QString& pane)
{
    // There is no scene if the windows had no QML engine at construction; the request is then
    // dropped.
    if (m_scene)
        m_scene->open(pane);
}

} // namespace pinora
