#pragma once

#include "AppActions.h"
#include "AppServices.h"
#include "AuthStore.h"
#include "IncomingLinks.h"
#include "StoreLaunch.h"
#include "UpdateChecker.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace pinora {

class AccountServices;
class AppConfigStore;
class KeyboardLayout;
class ShortcutStore;

// The start-up sequence of the program and the state its windows show. Built once, on the
// GUI thread, before the event loop runs: every long-lived object is made here in a fixed
// order and the store is opened before the first window appears. The windows read
// `launch` and switch by themselves between the root content and the store-unavailable
// screen.
//
// A process started with PINORA_TEST_HOST in its environment (whatever the value) is
// hosted by a test runner: it skips the identity configuration and what depends on it,
// the share-export clean-up and the updater start, shows a blank main window, and builds
// its service graph without observers or maintenance.
class AppScenes final : public QObject {
    Q_OBJECT
    Q_PROPERTY(pinora::StoreLaunch* launch READ launch CONSTANT)
    Q_PROPERTY(bool isTestHost READ testHost CONSTANT)
    Q_PROPERTY(pinora::AppActions* actions READ actions CONSTANT)
    Q_PROPERTY(pinora::AuthStore* authStore READ authStore CONSTANT)
public:
    static inline const char* testHostVariable = "PINORA_TEST_HOST";
    // Read once per process.
    static bool isTestHost();

    struct Options {
        // Overrides the environment (tests).
        std::optional<bool> testHost;
        // The store and images; the app group's when not given.
        std::optional<ModelConfiguration> configuration;
        std::optional<ImageStore> images;
        StoreLaunch::Operations operations = StoreLaunch::Operations::standard();
        LaunchMaintenance::Timing maintenanceTiming{};
        // The desktop the menu bar works with; it outlives the scenes.
        AppServices::Desktop desktop;
        // Overrides the feed and version the updater checks against (tests).
        std::optional<UpdateChecker::Options> updater;
    };

    explicit AppScenes(QObject* parent = nullptr);
    explicit AppScenes(Options options, QObject* parent = nullptr);
    ~AppScenes() override;

    StoreLaunch* launch() const { return m_launch.get(); }
    AppActions* actions() const { return m_actions.get(); }
    // The account store; none under a test host.
    AuthStore* authStore() const;
    bool testHost() const { return m_testHost; }
    // The service graph while the store is open.
    AppServices* services() const;
    // The backend's app configuration; null without a configured identity service (no
    // sync, so no maintenance and no required update to hear of).
    std::shared_ptr<AppConfigStore> appConfig() const { return m_appConfig; }
    // The user's keyboard shortcuts, and the updater (started once the application has
    // finished launching, never under a test host).
    ShortcutStore& shortcuts() const { return *m_shortcuts; }
    UpdateChecker& updater() const { return *m_updater; }
    // The start-up steps that ran, in order.
    const QStringList& stepsRun() const { return m_stepsRun; }

    // The main window registers how it is brought up and whether it is shown; the menu bar
    // goes through here, and does nothing while no window is registered.
    void registerMainWindow(std::function<void()> present, std::function<bool()> isShown);

    // A URL opened in the program (a second start's link, a widget click).
    IncomingLinks::Outcome handleIncomingURL(const QString& url);
    // Where card links go: the deep-link router of the main window's content.
    void setDeepLinkHandler(std::function<bool(const QString& url)> handler)
    {
        m_linkHandlers.deepLinks = std::move(handler);
    }

    // A silent retry of the store open: on application activation, and whenever the main
    // window or the tray panel is shown, since with only a tray icon activation alone is
    // rare on Linux.
    Q_INVOKABLE void retryStoreOpen();

private:
    void step(const char* name);
    StoreLaunch::Services makeServices(std::shared_ptr<ModelContainer> container) const;
    void observeActivation();
    void presentMainWindow() const;
    bool isMainWindowShown() const;

    const bool m_testHost;
    const LaunchMaintenance::Timing m_maintenanceTiming;
    bool m_identityConfigured = false;
    std::unique_ptr<AccountServices> m_account;
    // Handed to the services and windows.
    AuthStore* m_authStore = nullptr;
    // The backend's maintenance and required-update state, polled while in maintenance.
    // Shared with the maintenance notices the windows hold.
    std::shared_ptr<AppConfigStore> m_appConfig;
    std::unique_ptr<AppActions> m_actions;
    const AppServices::Desktop m_desktop;
    std::unique_ptr<KeyboardLayout> m_layout;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<UpdateChecker> m_updater;
    std::function<void()> m_presentMainWindow;
    std::function<bool()> m_isMainWindowShown;
    // The sign-in flow's and the deep-link router's share of incoming links.
    IncomingLinks::Handlers m_linkHandlers;
    std::unique_ptr<StoreLaunch> m_launch;
    QStringList m_stepsRun;
};

} // namespace pinora
