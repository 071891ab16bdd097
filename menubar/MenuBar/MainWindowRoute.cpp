/*
 * Decides whether the main window would show home through one shared helper: a route freezes that
 * answer when made, while the reachability function works it out again.
 */
#include "MainWindowRoute.h"

#include "RootScreen.h"

namespace pinora {

namespace {

bool showsHome(bool isUpdateRequired, const DefaultsSuite& standardDefaults)
{
    return RootScreens::resolve(isUpdateRequired,
                                RootScreens::onboardingCompleted(standardDefaults)) ==
           RootScreen::home;
}

} // namespace

MainWindowRoute MainWindowRoute::make(AppActions* actions, bool isUpdateRequired,
                                      const DefaultsSuite& standardDefaults,
                                      std::function<void()> present)
{
    return {actions, showsHome(isUpdateRequired, standardDefaults), std::move(present)};
}

std::function<bool()> MainWindowRoute::reachability(std::function<bool()> isUpdateRequired,
                                                    const DefaultsSuite& standardDefaults)
{
    // The suite is captured by reference, so it must outlive the returned function.
    return [isUpdateRequired = std::move(isUpdateRequired), &standardDefaults] {
        // An empty callback counts as no update required.
        return showsHome(isUpdateRequired && isUpdateRequired(), standardDefaults);
    };
}

void MainWindowRoute::deliver(const std::optional<AppAction>& action) const
{
    if (present)
        present();
    // The QPointer is null once the bus is destroyed; the window is still presented, but nothing
    // is sent.
    if (isHomeReachable && action && actions)
        actions->send(*action);
}

} // namespace pinora
