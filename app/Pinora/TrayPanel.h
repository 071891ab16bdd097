#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QNetworkAccessManager;

namespace pinora {

class AppScenes;
class AppSettings;
class AppWindows;
class AutoPaste;
class KeyboardLayout;
class UpdateChecker;
class MainMenuCommands;
class MenuBarController;
class MenuBarSyncState;
class OnboardingEnvironment;
class Pasteboard;
class ShortcutStore;
class X11AutoPaste;
class X11Keyboard;

// Brings the tray panel, the global hot key and the update reminder into the program: the
// desktop's keyboard, clipboard and key events, the shortcut store, the updater, and one
// menu-bar controller for each service graph the store opens. A graph rebuilt after a
// store reset gets a new controller; the old one lets go of the hot key and the tray icon
// first.
class TrayPanel final : public QObject {
    Q_OBJECT
public:
    TrayPanel(AppScenes& scenes, AppWindows& windows, QObject* parent = nullptr);
    ~TrayPanel() override;

    MenuBarController* controller() const { return m_controller.get(); }
    MainMenuCommands* commands() const { return m_commands.get(); }

private:
    void followServices();
    void addSettingsItem(QMenu* menu);
    void presentUpdate(bool available, bool failed);

    AppScenes& m_scenes;
    AppWindows& m_windows;
    std::unique_ptr<X11Keyboard> m_keyboard;
    std::unique_ptr<KeyboardLayout> m_layout;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<X11AutoPaste> m_desktop;
    std::unique_ptr<AutoPaste> m_autoPaste;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<UpdateChecker> m_updater;
    std::unique_ptr<MenuBarSyncState> m_syncState;
    std::unique_ptr<MenuBarController> m_controller;
    std::unique_ptr<MainMenuCommands> m_commands;
    // Over the shortcut store and auto-paste above, so it goes before them.
    std::unique_ptr<AppSettings> m_settings;
    // Over auto-paste as well; the main window lets go of it first.
    std::unique_ptr<OnboardingEnvironment> m_onboarding;
    QPointer<QObject> m_servicesOf;
};

} // namespace pinora
