#include "MainMenuCommands.h"

namespace pinora {

using PanelAction = MenuBarPanelActions::Action;

std::optional<PanelAction> MainMenuCommands::panelAction(Command command, int slot)
{
    switch (command) {
    case Command::pasteClipboard:
        return PanelAction::of(PanelAction::Kind::pasteClipboard);
    case Command::previousFolder:
        return PanelAction::of(PanelAction::Kind::previousFolder);
    case Command::nextFolder:
        return PanelAction::of(PanelAction::Kind::nextFolder);
    case Command::selectFolder:
        return PanelAction::selectFolder(slot);
    case Command::newTextCard:
    case Command::newImageCard:
    case Command::sync:
    case Command::manageFolders:
        return std::nullopt;
    }
    return std::nullopt;
}

AppAction MainMenuCommands::mainAction(Command command, int slot)
{
    using K = AppAction::Kind;
    switch (command) {
    case Command::newTextCard:
        return AppAction::of(K::newTextCard);
    case Command::newImageCard:
        return AppAction::of(K::newImageCard);
    case Command::pasteClipboard:
        return AppAction::of(K::pasteClipboard);
    case Command::sync:
        return AppAction::of(K::sync);
    case Command::previousFolder:
        return AppAction::of(K::previousFolder);
    case Command::nextFolder:
        return AppAction::of(K::nextFolder);
    case Command::selectFolder:
        return AppAction::selectFolder(slot);
    case Command::manageFolders:
        return AppAction::of(K::manageFolders);
    }
    return AppAction::of(K::sync);
}

MainMenuCommands::Target MainMenuCommands::target(Command command, bool panelHasKeyboard,
                                                  bool isHomeReachable)
{
    if (panelHasKeyboard && panelAction(command, 1))
        return Target::panel;
    return isHomeReachable ? Target::mainWindow : Target::nowhere;
}

MainMenuCommands::MainMenuCommands(AppActions& actions, MenuBarPanelActions& panelActions,
                                   Hooks hooks, QObject* parent)
    : QObject(parent), m_actions(&actions), m_panelActions(&panelActions), m_hooks(std::move(hooks))
{
    refresh();
}

bool MainMenuCommands::isHomeReachable() const
{
    return m_homeReachable;
}

void MainMenuCommands::refresh()
{
    const bool reachable = m_hooks.isHomeReachable && m_hooks.isHomeReachable();
    if (reachable == m_homeReachable)
        return;
    m_homeReachable = reachable;
    emit isHomeReachableChanged();
}

void MainMenuCommands::perform(Command command, int slot)
{
    refresh();
    const bool panelKey = m_hooks.panelHasKeyboard && m_hooks.panelHasKeyboard();
    switch (target(command, panelKey, m_homeReachable)) {
    case Target::panel:
        if (m_panelActions)
            m_panelActions->send(*panelAction(command, slot));
        return;
    case Target::mainWindow:
        if (m_hooks.presentMainWindow)
            m_hooks.presentMainWindow();
        if (m_actions)
            m_actions->send(mainAction(command, slot));
        return;
    case Target::nowhere:
        return;
    }
}

} // namespace pinora
