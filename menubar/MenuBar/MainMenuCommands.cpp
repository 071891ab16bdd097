/*
 * Turns command names from the menus into enum cases, picks the tray panel or the main window for
 * each, and sends the matching action there. A triggered name passes through command() to
 * perform(), which refreshes reachability, asks target() and sends what panelAction() or
 * mainAction() yields. Shortcut texts are read from the store on each call, so a change only has
 * to raise shortcutsChanged for the menus to read them again. The update command follows a
 * separate updater, which may be absent.
 */
#include "MainMenuCommands.h"

#include "DefaultsSuite.h"
#include "L10n.h"
#include "UpdateChecker.h"
#include "RootScreen.h"
#include "ShortcutDisplay.h"
#include "ShortcutStore.h"

#include <QMetaEnum>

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
    // No action here is what makes target() pass the panel over, even while the panel has the
    // keyboard.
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
    // Only the presence of an action counts here; the slot 1 is never sent. With the keyboard in
    // the panel, pasteClipboard goes there even when home is unreachable, while sync falls through
    // to the next line.
    if (panelHasKeyboard && panelAction(command, 1))
        return Target::panel;
    return isHomeReachable ? Target::mainWindow : Target::nowhere;
}

MainMenuCommands::MainMenuCommands(AppActions& actions, MenuBarPanelActions& panelActions,
                                   Hooks hooks, ShortcutStore* shortcuts, QObject* parent)
    : QObject(parent), m_actions(&actions), m_panelActions(&panelActions),
      m_hooks(std::move(hooks)), m_shortcuts(shortcuts)
{
    // The store is optional: without it items have no shortcut text and nothing is connected.
    if (shortcuts) {
        connect(shortcuts, &ShortcutStore::overridesChanged, this,
                &MainMenuCommands::shortcutsMoved);
        // The panel's hot key text disappears while the key is unavailable, so that change counts
        // as a shortcut change too.
        connect(shortcuts, &ShortcutStore::globalShortcutUnavailableChanged, this,
                &MainMenuCommands::shortcutsMoved);
        // The hot key is shown by what its key types in the layout in force.
        if (KeyboardLayout* layout = shortcuts->layout())
            connect(layout, &KeyboardLayout::revisionChanged, this,
                    &MainMenuCommands::shortcutsMoved);
    }
    refresh();
}

void MainMenuCommands::shortcutsMoved()
{
    // Counted up before the signal, so that a binding woken by it reads the new number.
    ++m_shortcutsRevision;
    emit shortcutsChanged();
}

QString MainMenuCommands::folderSlotPrefix() const
{
    if (!m_shortcuts)
        return {};
    return ShortcutDisplay::modifierPrefix(
        m_shortcuts->combo(ShortcutAction::folderSlots).modifiers);
}

QString MainMenuCommands::folderSlotSequence() const
{
    return m_shortcuts
               ? slotSequencePrefix(m_shortcuts->combo(ShortcutAction::folderSlots).modifiers)
               : QString();
}

QString MainMenuCommands::slotSequencePrefix(ShortcutModifiers modifiers)
{
    // A key sequence needs a key, so the digit 1 stands in and is cut off again: Ctrl and Alt give
    // "Ctrl+Alt+1", and dropping the last character leaves "Ctrl+Alt+" for any digit to follow.
    QString text =
        ShortcutDisplay::keySequence(ShortcutCombo{QStringLiteral("1"), std::nullopt, modifiers})
            .toString();
    text.chop(1);
    return text;
}

std::optional<MainMenuCommands::Command> MainMenuCommands::command(const QString& name)
{
    const QMetaEnum commands = QMetaEnum::fromType<Command>();
    bool ok = false;
    // The match is exact and case-sensitive. An unknown name yields -1, so success is read from
    // the flag and not from the value.
    const int value = commands.keyToValue(name.toLatin1().constData(), &ok);
    return ok ? std::optional<Command>(Command(value)) : std::nullopt;
}

QString MainMenuCommands::sequenceFor(const QString& name) const
{
    const std::optional<Command> which = command(name);
    return which ? sequence(*which) : QString();
}

QStringList MainMenuCommands::sequencesFor(const QString& name) const
{
    const std::optional<Command> which = command(name);
    return which ? ShortcutDisplay::keySequences(itemCombo(*which)) : QStringList();
}

void MainMenuCommands::trigger(const QString& name, int slot)
{
    // An unknown name does nothing.
    if (const std::optional<Command> which = command(name))
        perform(*which, slot);
}

std::optional<ShortcutAction> MainMenuCommands::shortcutAction(Command command)
{
    switch (command) {
    case Command::newTextCard:
        return ShortcutAction::newTextCard;
    case Command::newImageCard:
        return ShortcutAction::newImageCard;
    case Command::pasteClipboard:
        return ShortcutAction::pasteClipboard;
    case Command::sync:
        return ShortcutAction::sync;
    case Command::previousFolder:
        return ShortcutAction::previousFolder;
    case Command::nextFolder:
        return ShortcutAction::nextFolder;
    case Command::manageFolders:
        return ShortcutAction::manageFolders;
    // The folder slots share one set of modifiers completed by a digit, so there is no single
    // combination to return; folderSlotSequence() supplies the prefix instead.
    case Command::selectFolder:
        return std::nullopt;
    }
    return std::nullopt;
}

// Every sequence and text of a command's item goes through here, so an item never shows a
// combination that its key sequence leaves out.
std::optional<ShortcutCombo> MainMenuCommands::itemCombo(Command command) const
{
    const std::optional<ShortcutAction> action = shortcutAction(command);
    if (!m_shortcuts || !action)
        return std::nullopt;
    const ShortcutCombo combo = m_shortcuts->combo(*action);
    // System paste is held back from the paste item alone; another command set to it would keep
    // it. A combination without a key equivalent counts as no shortcut.
    if ((*action == ShortcutAction::pasteClipboard && combo.isSystemPaste()) ||
        !ShortcutDisplay::keyEquivalent(combo))
        return std::nullopt;
    return combo;
}

QString MainMenuCommands::sequence(Command command) const
{
    const std::optional<ShortcutCombo> combo = itemCombo(command);
    return combo ? ShortcutDisplay::keySequence(combo).toString() : QString();
}

QString MainMenuCommands::shortcutText(Command command) const
{
    const std::optional<ShortcutCombo> combo = itemCombo(command);
    // The action has a value whenever the combination does, since itemCombo() returns none without
    // one.
    return combo ? ShortcutDisplay::displayText(*shortcutAction(command), *combo) : QString();
}

QString MainMenuCommands::shortcutTextFor(const QString& name) const
{
    // Tested before command(), because the panel's hot key is not among the commands and would
    // come back as unknown.
    if (name == ShortcutActions::rawValue(ShortcutAction::menuBarPanel)) {
        if (!m_shortcuts || m_shortcuts->isGlobalShortcutUnavailable())
            return {};
        const ShortcutCombo combo = m_shortcuts->combo(ShortcutAction::menuBarPanel);
        return ShortcutDisplay::displayText(ShortcutAction::menuBarPanel, combo,
                                            m_shortcuts->layoutKeyLabel(combo));
    }
    const std::optional<Command> which = command(name);
    return which ? shortcutText(*which) : QString();
}

void MainMenuCommands::openPanel()
{
    if (m_hooks.openPanel)
        m_hooks.openPanel();
}

void MainMenuCommands::checkForUpdates()
{
    // The updater is asked again at the moment of the call, so a request made while no check can
    // start is dropped.
    if (m_hooks.checkForUpdates && canCheckForUpdates())
        m_hooks.checkForUpdates();
}

void MainMenuCommands::openSettings(const QString& pane)
{
    if (m_hooks.openSettings)
        m_hooks.openSettings(pane);
}

void MainMenuCommands::setUpdater(UpdateChecker* updater)
{
    if (m_updater == updater)
        return;
    // Without this the former updater would go on raising updateCheckChanged. On the first call
    // the connection is still empty and this does nothing.
    disconnect(m_updaterConnection);
    m_updater = updater;
    if (updater)
        m_updaterConnection = connect(updater, &UpdateChecker::canCheckForUpdatesChanged, this,
                                      &MainMenuCommands::updateCheckChanged);
    emit updateCheckChanged();
}

bool MainMenuCommands::canCheckForUpdates() const
{
    return m_updater && m_updater->canCheckForUpdates();
}

QString MainMenuCommands::updateCheckText() const
{
    // The order matters: an updater that offers no checks must read as unavailable, not as one
    // whose check is running.
    if (!m_updater || !m_updater->offersChecks())
        return l10n::text(QStringLiteral("update.check.unavailable"));
    if (!m_updater->canCheckForUpdates())
        return l10n::text(QStringLiteral("update.check.running"));
    return l10n::text(QStringLiteral("update.check.command"));
}

bool MainMenuCommands::isHomeReachable() const
{
    return m_homeReachable;
}

void MainMenuCommands::refresh()
{
    // An unset hook counts as unreachable; calling an empty std::function would throw.
    const bool reachable = m_hooks.isHomeReachable && m_hooks.isHomeReachable();
    if (reachable == m_homeReachable)
        return;
    m_homeReachable = reachable;
    emit isHomeReachableChanged();
}

void MainMenuCommands::followRootScreen(DefaultsSuite& standardDefaults)
{
    // With this object as context, the connection ends when it is destroyed, so the lambda never
    // outlives what it captures.
    connect(&standardDefaults, &DefaultsSuite::valueChanged, this, [this](const QString& key) {
        if (key == RootScreens::onboardingCompletedKey)
            refresh();
    });
}

void MainMenuCommands::perform(Command command, int slot)
{
    // The stored answer may be stale when a shortcut fires without a menu having asked, so it is
    // renewed before routing.
    refresh();
    const bool panelKey = m_hooks.panelHasKeyboard && m_hooks.panelHasKeyboard();
    switch (target(command, panelKey, m_homeReachable)) {
    case Target::panel:
        if (m_panelActions)
            m_panelActions->send(*panelAction(command, slot));
        return;
    case Target::mainWindow:
        // The window comes up before the action is sent.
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
