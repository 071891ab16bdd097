#include "MainWindowRoute.h"

#include "RootScreen.h"

namespace pinora {

MainWindowRoute MainWindowRoute::make(AppActions* actions, bool isUpdateRequired,
                                      const DefaultsSuite& standardDefaults,
                                      std::function<void()> present)
{
    const RootScreen screen =
        RootScreens::resolve(isUpdateRequired, RootScreens::onboardingCompleted(standardDefaults));
    return {actions, screen == RootScreen::home, std::move(present)};
}

void MainWindowRoute::deliver(const std::optional<AppAction>& action) const
{
    if (present)
        present();
    if (isHomeReachable && action && actions)
        actions->send(*action);
}

} // namespace pinora
