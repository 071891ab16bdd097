#pragma once

#include <QObject>

#include <memory>

namespace pinora {

class AppScenes;
class AppWindows;
class AutoPaste;
class AutoPastePlatform;
class Pasteboard;
class SettingsEnvironment;
class SettingsScene;
class ShortcutStore;

// The program's settings window over its services: the shortcut store and auto-paste of
// the tray panel, the account store, and the sync engine of whichever service graph is
// open when the window is made. Hands the main window what opens it. The services must
// outlive this object.
class AppSettings final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        ShortcutStore& shortcuts;
        AutoPaste& autoPaste;
        AutoPastePlatform& autoPastePlatform;
        Pasteboard& pasteboard;
    };

    AppSettings(AppScenes& scenes, AppWindows& windows, Parts parts, QObject* parent = nullptr);
    ~AppSettings() override;

    // Shows, raises and activates the one settings window, on `pane` when it names one.
    void open(const QString& pane = QString());

private:
    AppWindows& m_windows;
    std::unique_ptr<SettingsEnvironment> m_environment;
    std::unique_ptr<SettingsScene> m_scene;
};

} // namespace pinora
