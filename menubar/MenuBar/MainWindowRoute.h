#pragma once

#include "AppActions.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace pinora {

class DefaultsSuite;

// How the menus and the tray reach the main window: bring it up, then hand the home
// screen a command, but only while the window would show the home screen (not the
// forced update nor the onboarding), since nothing else would act on it.
struct MainWindowRoute {
    // The identifier of the main window.
    static inline const QString windowID = QStringLiteral("main");

    QPointer<AppActions> actions;
    bool isHomeReachable = false;
    std::function<void()> present;

    // The route of the moment: home is reachable when no update is required and the
    // onboarding is done (read from `standardDefaults`).
    static MainWindowRoute make(AppActions* actions, bool isUpdateRequired,
                                const DefaultsSuite& standardDefaults,
                                std::function<void()> present);

    // Whether home is reachable, asked anew at each call: the main menu's hook, over the
    // program's update-required flag and the onboarding flag in `standardDefaults`.
    static std::function<bool()> reachability(std::function<bool()> isUpdateRequired,
                                              const DefaultsSuite& standardDefaults);

    // Presents the window, then sends `action` when home is reachable.
    void deliver(const std::optional<AppAction>& action) const;
};

} // namespace pinora
