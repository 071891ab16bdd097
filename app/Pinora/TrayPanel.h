#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;

namespace pinora {

class AppScenes;
class AppSettings;
class AppWindows;
class MainMenuCommands;
class OnboardingEnvironment;
class X11Desktop;

// What the program's windows add around the menu bar that the service graph builds: the
// settings window with the status menu's way to it, the onboarding's services, the update
// dialogs, and the main menu's commands over the menu-bar controller of the open store.
// Made after the windows, and gone before them.
class TrayPanel final : public QObject {
    Q_OBJECT
public:
    TrayPanel(AppScenes& scenes, AppWindows& windows, X11Desktop& desktop,
              QObject* parent = nullptr);
    ~TrayPanel() override;

    MainMenuCommands* commands() const { return m_commands.get(); }

private:
    void followServices();
    void addSettingsItem(QMenu* menu);
    void presentUpdates();

    AppScenes& m_scenes;
    AppWindows& m_windows;
    X11Desktop& m_desktop;
    std::unique_ptr<MainMenuCommands> m_commands;
    std::unique_ptr<AppSettings> m_settings;
    // Over auto-paste as well; the main window lets go of it first.
    std::unique_ptr<OnboardingEnvironment> m_onboarding;
    QPointer<QObject> m_servicesOf;
};

} // namespace pinora
