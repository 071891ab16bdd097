#pragma once

#include "AppActions.h"
#include "MenuBarPanelActions.h"
#include "ShortcutCombo.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace pinora {

class DefaultsSuite;
class UpdateChecker;
class ShortcutStore;

// The program's own commands in the main window's menu bar: new cards, paste, sync and the
// Folders menu. Paste and folder navigation act on the tray panel while it has the
// keyboard; everything else, and those too otherwise, brings up the main window and goes
// to its home screen, only while the window would show it.
class MainMenuCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program with its services.")
    Q_PROPERTY(bool isHomeReachable READ isHomeReachable NOTIFY isHomeReachableChanged)
    Q_PROPERTY(pinora::AppActions* actions READ actions CONSTANT)
    // Moves whenever a shortcut changed, so that menus read their sequences again.
    Q_PROPERTY(int shortcutsRevision READ shortcutsRevision NOTIFY shortcutsChanged)
    Q_PROPERTY(QString folderSlotPrefix READ folderSlotPrefix NOTIFY shortcutsChanged)
    Q_PROPERTY(QString folderSlotSequence READ folderSlotSequence NOTIFY shortcutsChanged)
    // The update command is offered only while a check can start; its text says why not.
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY updateCheckChanged)
    Q_PROPERTY(QString updateCheckText READ updateCheckText NOTIFY updateCheckChanged)
public:
    enum class Command {
        newTextCard,
        newImageCard,
        pasteClipboard,
        sync,
        previousFolder,
        nextFolder,
        selectFolder,
        manageFolders,
    };
    Q_ENUM(Command)

    // Where a command goes.
    enum class Target { panel, mainWindow, nowhere };

    // What the command means to the panel (none for the main-window-only commands) and to
    // the main window.
    static std::optional<MenuBarPanelActions::Action> panelAction(Command command, int slot);
    static AppAction mainAction(Command command, int slot);
    // The shortcut action whose combination a command's item carries, if any.
    static std::optional<ShortcutAction> shortcutAction(Command command);
    // The routing rule.
    static Target target(Command command, bool panelHasKeyboard, bool isHomeReachable);

    struct Hooks {
        // Whether the tray panel is shown and has the keyboard.
        std::function<bool()> panelHasKeyboard{};
        // Whether the main window would show the home screen.
        std::function<bool()> isHomeReachable{};
        // Brings the main window up.
        std::function<void()> presentMainWindow{};
        // Opens the tray panel: the way in on a desktop without a tray.
        std::function<void()> openPanel{};
        // A check for a newer Pinora that the user asked for.
        std::function<void()> checkForUpdates{};
        // Opens the settings window on a pane ("guides" …), or on its own choice for an
        // empty text.
        std::function<void(const QString& pane)> openSettings{};
    };

    MainMenuCommands(AppActions& actions, MenuBarPanelActions& panelActions, Hooks hooks,
                     ShortcutStore* shortcuts = nullptr, QObject* parent = nullptr);

    AppActions* actions() const { return m_actions; }
    int shortcutsRevision() const { return m_shortcutsRevision; }
    // "Ctrl+Alt+" with the folder-slot modifiers, for "Ctrl+Alt+1" … "Ctrl+Alt+9".
    QString folderSlotPrefix() const;
    // The same modifiers as a key sequence reads them ("Ctrl+Meta+" where the text says
    // "Ctrl+Super+"), for the shortcuts the digits complete.
    QString folderSlotSequence() const;
    static QString slotSequencePrefix(ShortcutModifiers modifiers);
    // The key sequence of a command's item; empty when it has none (the paste item leaves
    // plain Ctrl+V to its standard meaning).
    QString sequence(Command command) const;
    QString shortcutText(Command command) const;

    // The menus name commands by their case name ("newTextCard", "selectFolder" …).
    static std::optional<Command> command(const QString& name);
    Q_INVOKABLE QString sequenceFor(const QString& name) const;
    // Every sequence a press of the command's key arrives as (see ShortcutDisplay).
    Q_INVOKABLE QStringList sequencesFor(const QString& name) const;
    // What an item shows of its shortcut, "Ctrl+Shift+N"; "menuBarPanel" names the tray
    // panel's hot key, shown while it is registered. Empty without a shortcut.
    Q_INVOKABLE QString shortcutTextFor(const QString& name) const;
    Q_INVOKABLE void trigger(const QString& name, int slot = 0);
    Q_INVOKABLE void openPanel();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void openSettings(const QString& pane = QString());
    // The updater whose state the update command follows; none: it is never offered.
    void setUpdater(UpdateChecker* updater);
    bool canCheckForUpdates() const;
    QString updateCheckText() const;

    bool isHomeReachable() const;
    // Menus ask again when what decides it may have changed.
    Q_INVOKABLE void refresh();
    // Asks again whenever the onboarding flag in these defaults is written, so the window's
    // shortcuts reach the home screen as soon as it shows, not only after a menu opened.
    void followRootScreen(DefaultsSuite& standardDefaults);

    // `slot` counts for selectFolder only.
    void perform(Command command, int slot = 0);

signals:
    void isHomeReachableChanged();
    void shortcutsChanged();
    void updateCheckChanged();

private:
    // The shortcut of a command's item; none for the paste item while it is plain Ctrl+V,
    // which keeps its standard meaning in the window.
    std::optional<ShortcutCombo> itemCombo(Command command) const;
    void shortcutsMoved();

    QPointer<AppActions> m_actions;
    QPointer<MenuBarPanelActions> m_panelActions;
    Hooks m_hooks;
    QPointer<ShortcutStore> m_shortcuts;
    QPointer<UpdateChecker> m_updater;
    QMetaObject::Connection m_updaterConnection;
    int m_shortcutsRevision = 0;
    bool m_homeReachable = false;
};

} // namespace pinora
