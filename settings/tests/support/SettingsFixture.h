#pragma once

#include "../Gate.h"
#include "AutoPaste.h"
#include "FakeAccount.h"
#include "KeyboardLayout.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "MemoryKeyboard.h"
#include "SettingsEnvironment.h"
#include "ShortcutStore.h"
#include "StubSyncEngine.h"

#include <memory>

namespace pinora::testing {

// The settings window's services in memory: a US keyboard behind the shortcut store, a
// scripted desktop for auto-paste, a stub sync engine and the account store over a fake
// identity server, where the test signs in and out (`started` tells whether the server
// came up). Nothing opens a mail program; copies succeed unless `copySucceeds` is false.
struct SettingsFixture {
    SettingsFixture()
    {
        started = account.start();
        keyboard.setLayouts({MemoryKeyboard::usLayout()});
        SettingsEnvironment::Services services;
        services.shortcuts = &shortcuts;
        services.autoPaste = &autoPaste;
        services.autoPastePlatform = &desktop;
        services.standardDefaults = &defaults;
        services.authStore = &account.store;
        services.account = [this] {
            SettingsViewModel::Services account;
            account.auth = &this->account.store;
            account.sync = &sync;
            account.setAutoSync = [this](bool enabled) { sync.setAutoSync(enabled); };
            account.maintenance.isActive = [this] { return maintenance; };
            account.maintenance.message = [] {
                return QStringLiteral("Sync is paused while Pinora's servers are under maintenance.");
            };
            account.resetLocalData = []() -> QCoro::Task<void> { co_return; };
            AccountSignOut::Sync signOutSync;
            signOutSync.pushBeforeSignOut = [this]() -> QCoro::Task<std::optional<qint64>> {
                if (lastPush) {
                    auto pushing = lastPush->wait();
                    co_await pushing;
                }
                co_return qint64(0);
            };
            account.signOut = std::make_shared<const AccountSignOut>(
                signOutSync,
                []() -> QCoro::Task<std::optional<SignInError>> { co_return std::nullopt; },
                PushRegistration::disabled());
            return account;
        };
        services.support.mail.isRegistered = []() -> QCoro::Task<bool> { co_return false; };
        services.support.mail.open = [](const QUrl&) { return false; };
        services.support.copy = [this](const QString&) { return copySucceeds; };
        services.supportAddress = QStringLiteral("help@pinora.example");
        environment = std::make_unique<SettingsEnvironment>(services);
    }

    MemoryDefaultsSuite defaults;
    MemoryKeyboard keyboard;
    KeyboardLayout layout{&keyboard};
    ShortcutStore shortcuts{&defaults, &layout};
    MemoryAutoPaste desktop;
    AutoPaste autoPaste{desktop, defaults};
    StubSyncEngine sync;
    FakeAccount account;
    bool started = false;
    bool maintenance = false;
    bool copySucceeds = true;
    // When set, the push round before a sign-out lasts until it opens.
    std::unique_ptr<Gate> lastPush;
    std::unique_ptr<SettingsEnvironment> environment;
};

} // namespace pinora::testing
