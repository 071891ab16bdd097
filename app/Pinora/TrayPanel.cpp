/*
 * Connects the tray side of the program to the main window: shortcuts, settings, onboarding, the
 * updater and the menu commands. The first four are handed over at construction, while the menu
 * commands wait for the service graph, because they need its menu bar controller. Each signal that
 * the services changed leads back to the same step, which does its wiring once per graph. The
 * window and the desktop get only borrowed pointers and callbacks, so the destructor withdraws
 * them before the objects behind them go.
 */
#include "TrayPanel.h"

#include "AppConfigStore.h"
#include "AppInfo.h"
#include "AppScenes.h"
#include "AppServices.h"
#include "AppSettings.h"
#include "AppWindows.h"
#include "DefaultsSuites.h"
#include "L10n.h"
#include "Log.h"
#include "MainMenuCommands.h"
#include "MainWindowRoute.h"
#include "MenuBarController.h"
#include "OnboardingEnvironment.h"
#include "ShortcutStore.h"
#include "UpdateChecker.h"
#include "X11AutoPaste.h"
#include "X11Desktop.h"
#include "X11Pasteboard.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace pinora {

TrayPanel::TrayPanel(AppScenes& scenes, AppWindows& windows, X11Desktop& desktop,
                     QObject* parent)
    : QObject(parent), m_scenes(scenes), m_windows(windows), m_desktop(desktop)
{
    m_windows.setShortcuts(&m_scenes.shortcuts());
    m_settings = std::make_unique<AppSettings>(
        m_scenes, m_windows,
        AppSettings::Parts{m_scenes.shortcuts(), m_desktop.autoPaste(),
                           m_desktop.autoPastePlatform(), m_desktop.pasteboard()});
    // The callback captures this object and is stored in the desktop, which is why the destructor
    // clears it.
    m_desktop.openSettings = [this] { m_settings->open(QStringLiteral("menuBar")); };
    m_onboarding = std::make_unique<OnboardingEnvironment>(OnboardingEnvironment::Services{
        m_scenes.authStore(), m_desktop.autoPaste(), m_desktop.autoPastePlatform(),
        DefaultsSuites::standard()});
    m_windows.setOnboarding(m_onboarding.get());
    presentUpdates();
    m_windows.setUpdater(&m_scenes.updater());
    // Connected first and then called directly: the store may already be open, in which case no
    // signal need follow.
    connect(m_scenes.launch(), &StoreLaunch::servicesChanged, this, &TrayPanel::followServices);
    followServices();
}

TrayPanel::~TrayPanel()
{
    m_scenes.updater().present = nullptr;
    m_desktop.openSettings = nullptr;
    m_windows.setUpdater(nullptr);
    m_windows.setMainMenu(nullptr);
    m_windows.setShortcuts(nullptr);
    m_windows.setOnboarding(nullptr);
    // The commands go once the window has let go of them and while the settings their hooks call
    // are still alive.
    m_commands.reset();
}

void TrayPanel::presentUpdates()
{
    m_scenes.updater().present = [](const UpdateChecker::CheckResult& result) {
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
            // exec() returns only when the box is closed, so the clicked button is known below;
            // closing it any other way than by the open button leaves the notes unopened.
            box.exec();
            if (box.clickedButton() == open)
                QDesktopServices::openUrl(result.feed->notes);
            return;
        }
        // Failure has its own title and message; what remains is reported as up to date.
        const bool failed = result.kind == Kind::failed;
        QMessageBox::information(nullptr,
                                 l10n::text(failed ? QStringLiteral("update.failed.title")
                                                   : QStringLiteral("update.upToDate.title")),
                                 l10n::text(failed ? QStringLiteral("update.failed.message")
                                                   : QStringLiteral("update.upToDate.message")));
    };
}

void TrayPanel::addSettingsItem(QMenu* menu)
{
    // After the way to the main window, above the separator before Quit. Opened once the
    // menu has closed, so that the focus going back to where it was does not take it from
    // the new window.
    const QList<QAction*> actions = menu->actions();
    // With the entries open, separator, quit there are three actions, so index 1, the separator,
    // is picked and the new item lands between open and the separator. With fewer than two actions
    // `before` is null and insertAction() appends the item.
    QAction* before = actions.size() >= 2 ? actions.at(actions.size() - 2) : nullptr;
    auto* item = new QAction(l10n::text(QStringLiteral("menu.settings")), menu);
    item->setObjectName(QStringLiteral("menubar.openSettings"));
    connect(item, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { m_settings->open(); }, Qt::QueuedConnection);
    });
    menu->insertAction(before, item);
}

void TrayPanel::followServices()
{
    // The service graph is built once, when the store opens, and kept.
    AppServices* services = m_scenes.services();
    // Runs on every call, ahead of the early return, so the shell's own icon shows exactly while
    // there are no services.
    m_windows.setTrayShown(services == nullptr);
    // A repeated signal for the same graph stops here; going on would connect the controller a
    // second time, and its menu would get two settings items, and would replace commands the
    // window still points to.
    if (!services || services == m_servicesOf)
        return;
    m_servicesOf = services;
    MenuBarController& controller = services->menuBar();
    connect(&controller, &MenuBarController::statusMenuAboutToShow, this,
            &TrayPanel::addSettingsItem);
    // Without sync there is no app configuration, so no update is ever required.
    const std::shared_ptr<AppConfigStore> config = m_scenes.appConfig();
    // Holds a share of the configuration store, so the check stays valid as long as a copy of it
    // exists; with no store it answers false.
    const auto isUpdateRequired = [config] { return config && config->isUpdateRequired(); };
    // The hooks below are stored in the commands and may be called once the controller is gone;
    // they then report no keyboard focus and show no panel.
    QPointer<MenuBarController> weak(&controller);
    m_commands = std::make_unique<MainMenuCommands>(
        *m_scenes.actions(), controller.panelActions(),
        MainMenuCommands::Hooks{
            [weak] { return weak && weak->panelHasKeyboard(); },
            MainWindowRoute::reachability(isUpdateRequired, DefaultsSuites::standard()),
            [this] { m_windows.showMainWindow(); },
            [weak] {
                if (weak)
                    weak->showPanel();
            },
            [this] { m_scenes.updater().checkForUpdates(); },
            [this](const QString& pane) { m_settings->open(pane); }},
        &m_scenes.shortcuts());
    // Connected before the root screen is followed, so a change in reachability made by that call
    // is logged too.
    connect(m_commands.get(), &MainMenuCommands::isHomeReachableChanged, this, [this] {
        if (m_commands)
            qCInfo(log::app(), "main menu commands %s",
                   m_commands->isHomeReachable() ? "on" : "off");
    });
    m_commands->followRootScreen(DefaultsSuites::standard());
    m_commands->setUpdater(&m_scenes.updater());
    // A required update takes the window from the home screen, and the commands with it.
    if (config)
        connect(config.get(), &AppConfigStore::isUpdateRequiredChanged, m_commands.get(),
                &MainMenuCommands::refresh);
    // Handed over last, when the commands are fully set up. Ownership stays here, so the window
    // must be given null before they are destroyed.
    m_windows.setMainMenu(m_commands.get());
}

} // namespace pinora
