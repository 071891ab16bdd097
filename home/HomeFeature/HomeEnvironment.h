#pragma once

#include "HomeViewModel.h"
#include "MaintenanceNotice.h"
#include "RootScreen.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace pinora {

class AppActions;
class CardAssets;
class DefaultsSuite;
class DeepLinkRouter;
class ModelContext;
class Pasteboard;
class ShortcutStore;
class SyncEngineState;

// What the program hands down to the main window's content while the store is open: the
// main model context, the card contents, the pasteboard, the action bus, the sync engine
// and the account as far as the home screen uses them, and the root view's choice of
// screen. The program owns it and everything it refers to; each home screen the root
// view builds takes its models' services from here.
class HomeEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program once the store is open.")
    Q_PROPERTY(pinora::RootScreenSelector* rootScreen READ rootScreen CONSTANT)
public:
    struct Services {
        ModelContext& context;
        CardAssets& images;
        Pasteboard& pasteboard;
        AppActions* actions = nullptr;
        RootScreenSelector* rootScreen = nullptr;
        HomeViewModel::Sync sync = HomeViewModel::Sync::none();
        // The sync engine, once the program has one (not owned). While there is none the
        // home screen stands in an engine that is switched off, and its sync button shows
        // the signed-out state. When given, the launch and change syncs go to it as well.
        SyncEngineState* syncEngine = nullptr;
        // The backend's announced maintenance; none unless given.
        MaintenanceNotice maintenance{};
        std::function<std::optional<QString>()> currentUserID{};
        // Where card links wait for the home screen.
        DeepLinkRouter* deepLinks = nullptr;
        std::function<void(const Error&, const char* context)> recordFailure{};
        std::function<void()> reloadWidgets{};
        // The app-group suite, where the window keeps its folder; tests give their own.
        DefaultsSuite* appGroupDefaults = nullptr;
        // The program's shortcut store (not owned); absent: the default shortcuts.
        ShortcutStore* shortcuts = nullptr;
    };

    explicit HomeEnvironment(Services services, QObject* parent = nullptr)
        : QObject(parent), m_services(std::move(services))
    {
    }

    const Services& services() const { return m_services; }

    // The shortcut store comes and goes with the tray, which the program makes after this.
    void setShortcuts(ShortcutStore* shortcuts)
    {
        if (m_services.shortcuts == shortcuts)
            return;
        m_services.shortcuts = shortcuts;
        emit shortcutsChanged();
    }
    RootScreenSelector* rootScreen() const { return m_services.rootScreen; }

    // The home screen wants the user signed in; the window presents the login sheet.
    Q_INVOKABLE void requestSignIn() { emit signInRequested(); }
    // The window's login sheet has closed, whether or not someone signed in; a manual sync
    // that waited for the sign-in goes on.
    Q_INVOKABLE void signInSheetClosed() { emit signInClosed(); }
    // The sign-in the home screen asked for is no longer wanted (a card link took the window
    // elsewhere): the window closes its login sheet.
    void withdrawSignIn() { emit signInWithdrawn(); }

signals:
    void signInRequested();
    void signInClosed();
    void signInWithdrawn();
    // Someone signed in or out: currentUserID answers differently from now on.
    void accountChanged();
    void shortcutsChanged();

private:
    Services m_services;
};

} // namespace pinora
