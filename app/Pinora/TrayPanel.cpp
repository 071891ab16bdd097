#include "TrayPanel.h"

#include "AppConfigStore.h"
#include "AppInfo.h"
#include "AppScenes.h"
#include "AppServices.h"
#include "AppSettings.h"
#include "AppWindows.h"
#include "AuthStore.h"
#include "AutoPaste.h"
#include "OnboardingEnvironment.h"
#include "CardAssets.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "KeyboardLayout.h"
#include "L10n.h"
#include "LaunchQueue.h"
#include "Log.h"
#include "UpdateChecker.h"
#include "MainMenuCommands.h"
#include "MainMenuFolders.h"
#include "MainWindowRoute.h"
#include "MaintenanceNotice.h"
#include "MenuBarController.h"
#include "MenuBarSyncState.h"
#include "ShortcutStore.h"
#include "SyncEngineState.h"
#include "X11AutoPaste.h"
#include "X11Keyboard.h"
#include "X11Pasteboard.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>

namespace pinora {

namespace {

// The user's consent to synthetic key events, beside the auto-paste switch.
const QString consentKey = QStringLiteral("menuBar.autoPasteConsent");

UpdateChecker::Options updaterOptions()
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

TrayPanel::TrayPanel(AppScenes& scenes, AppWindows& windows, QObject* parent)
    : QObject(parent), m_scenes(scenes), m_windows(windows)
{
    DefaultsSuite& standard = DefaultsSuites::standard();
    m_keyboard = std::make_unique<X11Keyboard>();
    m_layout = std::make_unique<KeyboardLayout>(m_keyboard.get());
    m_shortcuts = std::make_unique<ShortcutStore>(&standard, m_layout.get());
    m_windows.setShortcuts(m_shortcuts.get());
    m_pasteboard = std::make_unique<X11Pasteboard>();
    m_desktop = std::make_unique<X11AutoPaste>(AutoPasteConsentStore{
        [&standard] { return standard.boolValue(consentKey).value_or(false); },
        [&standard](bool granted) { standard.setBool(consentKey, granted); }});
    AutoPaste::Prompts prompts;
    X11AutoPaste* desktop = m_desktop.get();
    prompts.askForConsent = [desktop] {
        QMessageBox box(QMessageBox::Question,
                        l10n::text(QStringLiteral("menubar.autoPaste.disabled")),
                        l10n::text(QStringLiteral("settings.autoPaste.howTo")));
        QPushButton* allow = box.addButton(l10n::text(QStringLiteral("settings.autoPaste.grant")),
                                           QMessageBox::AcceptRole);
        box.addButton(l10n::text(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == allow)
            desktop->setConsent(true);
    };
    // The tray panel's way to the switch and its permission.
    prompts.openSettings = [this] {
        if (m_settings)
            m_settings->open(QStringLiteral("menuBar"));
    };
    m_autoPaste = std::make_unique<AutoPaste>(*m_desktop, standard, prompts);
    m_settings = std::make_unique<AppSettings>(
        m_scenes, m_windows,
        AppSettings::Parts{*m_shortcuts, *m_autoPaste, *m_desktop, *m_pasteboard});
    m_onboarding = std::make_unique<OnboardingEnvironment>(OnboardingEnvironment::Services{
        m_scenes.authStore(), *m_autoPaste, *m_desktop, standard});
    m_windows.setOnboarding(m_onboarding.get());
    m_network = std::make_unique<QNetworkAccessManager>();
    // Windows on this desktop show in the taskbar by themselves: nothing to switch first.
    m_updater = std::make_unique<UpdateChecker>([] {}, *m_network, updaterOptions());
    m_updater->present = [this](const UpdateChecker::CheckResult& result) {
        using Kind = UpdateChecker::CheckResult::Kind;
        if (result.kind == Kind::updateAvailable && result.feed) {
            QMessageBox box(
                QMessageBox::Information,
                l10n::tr(QStringLiteral("update.available.title"), result.feed->version),
                l10n::tr(QStringLiteral("update.available.message"),
                         AppInfo::version(AppInfo::builtInInfo())));
            QPushButton* open = box.addButton(l10n::text(QStringLiteral("update.available.open")),
                                              QMessageBox::AcceptRole);
            box.addButton(QMessageBox::Close);
            box.exec();
            if (box.clickedButton() == open)
                QDesktopServices::openUrl(result.feed->notes);
            return;
        }
        const bool failed = result.kind == Kind::failed;
        QMessageBox::information(nullptr,
                                 l10n::text(failed ? QStringLiteral("update.failed.title")
                                                   : QStringLiteral("update.upToDate.title")),
                                 l10n::text(failed ? QStringLiteral("update.failed.message")
                                                   : QStringLiteral("update.upToDate.message")));
    };
    m_windows.setUpdater(m_updater.get());
    connect(m_scenes.launch(), &StoreLaunch::servicesChanged, this, &TrayPanel::followServices);
    followServices();
    // Queued behind the menu-bar installation that the open store's services just queued.
    if (!m_scenes.testHost())
        AppLaunch::perform([this] { m_updater->start(); });
}

void TrayPanel::addSettingsItem(QMenu* menu)
{
    // After the way to the main window, above the separator before Quit. Opened once the
    // menu has closed, so that the focus going back to where it was does not take it from
    // the new window.
    const QList<QAction*> actions = menu->actions();
    QAction* before = actions.size() >= 2 ? actions.at(actions.size() - 2) : nullptr;
    auto* item = new QAction(l10n::text(QStringLiteral("menu.settings")), menu);
    item->setObjectName(QStringLiteral("menubar.openSettings"));
    connect(item, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { m_settings->open(); }, Qt::QueuedConnection);
    });
    menu->insertAction(before, item);
}

TrayPanel::~TrayPanel()
{
    m_windows.setUpdater(nullptr);
    m_windows.setMainMenu(nullptr);
    m_windows.setShortcuts(nullptr);
    m_windows.setOnboarding(nullptr);
    m_commands.reset();
    m_controller.reset();
    m_syncState.reset();
}

void TrayPanel::followServices()
{
    AppServices* services = m_scenes.services();
    if (services == m_servicesOf && (services != nullptr) == (m_controller != nullptr))
        return;
    m_windows.setMainMenu(nullptr);
    m_commands.reset();
    m_controller.reset();
    m_syncState.reset();
    m_servicesOf = services;
    m_windows.setTrayShown(services == nullptr);
    if (!services)
        return;
    MenuBarController::Services parts;
    parts.panel = {&services->mainContext(),
                   &services->images(),
                   m_pasteboard.get(),
                   m_shortcuts.get(),
                   m_autoPaste.get(),
                   m_updater.get(),
                   &DefaultsSuites::appGroup(),
                   &DefaultsSuites::standard(),
                   [services](int ms) { services->requestSync(std::chrono::milliseconds(ms)); }};
    parts.keyboard = m_keyboard.get();
    parts.desktop = m_desktop.get();
    parts.actions = m_scenes.actions();
    // Without sync there is no app configuration, so no update is ever required.
    const std::shared_ptr<AppConfigStore> config = m_scenes.appConfig();
    parts.isUpdateRequired = [config] { return config && config->isUpdateRequired(); };
    parts.presentMainWindow = [this] { m_windows.showMainWindow(); };
    QPointer<AuthStore> auth = m_scenes.authStore();
    m_syncState = std::make_unique<MenuBarSyncState>(
        qobject_cast<SyncEngineState*>(services->sync()),
        [auth] { return auth ? auth->userID() : std::nullopt; },
        config ? MaintenanceNotice::over(config) : MaintenanceNotice{});
    parts.syncState = [state = m_syncState.get()] { return state->inputs(); };
    m_controller = std::make_unique<MenuBarController>(parts);
    m_controller->onPanelShown = [services] { services->requestSync(std::chrono::seconds(1)); };
    connect(m_controller.get(), &MenuBarController::statusMenuAboutToShow, this,
            &TrayPanel::addSettingsItem);
    MenuBarController* controller = m_controller.get();
    m_commands = std::make_unique<MainMenuCommands>(
        *m_scenes.actions(), controller->panelActions(),
        MainMenuCommands::Hooks{
            [controller] { return controller->panelHasKeyboard(); },
            MainWindowRoute::reachability(parts.isUpdateRequired, DefaultsSuites::standard()),
            [this] { m_windows.showMainWindow(); }, [controller] { controller->showPanel(); },
            [this] { m_updater->checkForUpdates(); },
            [this](const QString& pane) { m_settings->open(pane); }},
        m_shortcuts.get());
    connect(m_commands.get(), &MainMenuCommands::isHomeReachableChanged, this, [this] {
        if (m_commands)
            qCInfo(log::app(), "main menu commands %s",
                   m_commands->isHomeReachable() ? "on" : "off");
    });
    m_commands->followRootScreen(DefaultsSuites::standard());
    m_commands->setUpdater(m_updater.get());
    // A required update takes the window from the home screen, and the commands with it.
    if (config)
        connect(config.get(), &AppConfigStore::isUpdateRequiredChanged, m_commands.get(),
                &MainMenuCommands::refresh);
    m_windows.setMainMenu(m_commands.get());
    MainMenuFolders::start(services->mainContext(), *m_scenes.actions(),
                           [this] { return m_windows.isMainWindowShown(); });
    QPointer<MenuBarController> weak(controller);
    AppLaunch::perform([weak] {
        if (weak)
            weak->install();
    });
}

} // namespace pinora
