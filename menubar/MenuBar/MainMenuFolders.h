#pragma once

#include <functional>

namespace pinora {

class AppActions;
class ModelContext;

// Keeps the Folders menu's list current while the main window does not: publishes the
// switcher entries to the action bus now and after every save that may have touched a
// folder, unless the main window is shown (its home screen keeps the list then).
namespace MainMenuFolders {

// Once per process; a later call (a service graph rebuilt after a store reset) moves the
// observer to the new context and action bus.
void start(ModelContext& context, AppActions& actions, std::function<bool()> mainWindowShown);
// Publishes the list from the store now.
void publish(ModelContext& context, AppActions& actions);

} // namespace MainMenuFolders
} // namespace pinora
