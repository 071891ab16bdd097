#pragma once

#include "AccountSignOut.h"
#include "AccountTypes.h"
#include "MaintenanceNotice.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class AuthStore;
class SyncEngineState;

// What the account pane shows, derived anew from the account store and the sync engine.
enum class AccountState { signedIn, signingOut, cleanupFailed, signedOut };

namespace AccountStates {
AccountState derive(bool hasUser, bool isResetting, const std::optional<QString>& lastErrorCode);
QString rawValue(AccountState state);
} // namespace AccountStates

// The account state of one settings window, following the account store's user and the
// sync engine: the sign-in sheet it asks for, the confirmed
// sign-out and the alert when the identity service refused it, the retry of a failed
// clean-up, and the automatic-sync switch. Before asking, the sign-out counts the cards
// not yet on the server, so the confirmation can name them. The sign-out and the retry
// each run one task at a time, and nothing they do after a wait touches a model that has
// gone with its window.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the settings window's content.")
    // "login" while the sign-in sheet is asked for; empty otherwise.
    Q_PROPERTY(QString sheet READ sheet NOTIFY sheetChanged)
    Q_PROPERTY(bool signOutFailed READ signOutFailed NOTIFY signOutFailedChanged)
    Q_PROPERTY(QString accountState READ accountStateName NOTIFY accountChanged)
    // The identity notifies only when the account store's user changes, so what is made for
    // one account (the deletion-request row) outlives the sync engine's notifications.
    Q_PROPERTY(QString userID READ userID NOTIFY identityChanged)
    // The signed-in account's e-mail address; empty when it has none.
    Q_PROPERTY(QString identityEmail READ identityEmail NOTIFY identityChanged)
    // The e-mail address, else "Signed in"; never the uid.
    Q_PROPERTY(QString identityText READ identityText NOTIFY identityChanged)
    // Signed in and no sign-out under way.
    Q_PROPERTY(bool accountControlsEnabled READ accountControlsEnabled NOTIFY accountChanged)
    Q_PROPERTY(bool isAutoSyncEnabled READ isAutoSyncEnabled WRITE setAutoSyncEnabled NOTIFY
                   accountChanged)
    Q_PROPERTY(bool showsMaintenance READ showsMaintenance NOTIFY accountChanged)
    Q_PROPERTY(QString maintenanceText READ maintenanceText NOTIFY accountChanged)
    Q_PROPERTY(bool showsLoginFooter READ showsLoginFooter NOTIFY accountChanged)
    Q_PROPERTY(bool confirmingSignOut READ confirmingSignOut NOTIFY confirmingSignOutChanged)
    Q_PROPERTY(QString signOutMessage READ signOutMessage NOTIFY confirmingSignOutChanged)
    Q_PROPERTY(bool canSignOut READ canSignOut NOTIFY busyChanged)
    // What the sign-out is doing while the signed-in account is still shown (its last push,
    // then the sign-out itself); empty while it does nothing.
    Q_PROPERTY(QString signOutProgress READ signOutProgress NOTIFY busyChanged)
    Q_PROPERTY(bool canRetryCleanup READ canRetryCleanup NOTIFY busyChanged)

public:
    struct Services {
        // Who is signed in; none without sign-in.
        QPointer<AuthStore> auth;
        QPointer<SyncEngineState> sync;
        std::function<void(bool)> setAutoSync;
        std::shared_ptr<const AccountSignOut> signOut;
        // One more reset of the local data after a failed one.
        std::function<QCoro::Task<void>()> resetLocalData;
        MaintenanceNotice maintenance;
    };

    explicit SettingsViewModel(Services services, QObject* parent = nullptr);

    QString sheet() const { return m_loginRequested ? QStringLiteral("login") : QString(); }
    bool signOutFailed() const { return m_signOutFailed; }
    AccountState accountState() const;
    QString accountStateName() const { return AccountStates::rawValue(accountState()); }
    std::optional<AuthUser> user() const;
    QString userID() const;
    QString identityEmail() const;
    QString identityText() const;
    bool accountControlsEnabled() const;
    bool isAutoSyncEnabled() const;
    void setAutoSyncEnabled(bool enabled);
    bool showsMaintenance() const;
    QString maintenanceText() const;
    bool showsLoginFooter() const;
    bool confirmingSignOut() const { return m_confirmingSignOut; }
    QString signOutMessage() const { return m_signOutMessage; }
    bool canSignOut() const;
    QString signOutProgress() const;
    bool canRetryCleanup() const;

    Q_INVOKABLE void requestLogin();
    // Closing the sheet by any means.
    Q_INVOKABLE void sheetClosed();
    // The sign-out button: counts the unpushed cards, then asks.
    Q_INVOKABLE void requestSignOut();
    QCoro::Task<void> prepareSignOut();
    // The confirmation's destructive button: signs out the user the pane showed.
    Q_INVOKABLE void confirmSignOut();
    QCoro::Task<void> signOut(QString userID);
    // Also what the account's details call when they are made or go: the question belongs
    // to the page that asked it.
    Q_INVOKABLE void cancelSignOut();
    Q_INVOKABLE void dismissSignOutFailed();
    Q_INVOKABLE void retryCleanup();
    QCoro::Task<void> runCleanupRetry();

signals:
    void sheetChanged();
    void signOutFailedChanged();
    void accountChanged();
    void identityChanged();
    void confirmingSignOutChanged();
    void busyChanged();

private:
    // Something the account state is derived from changed.
    void refreshAccount() { emit accountChanged(); }
    void setSignOutFailed(bool failed);
    void setBusy(bool& flag, bool value);
    bool isResetting() const;

    Services m_services;
    bool m_loginRequested = false;
    bool m_signOutFailed = false;
    bool m_confirmingSignOut = false;
    QString m_signOutMessage;
    // The uid the confirmation was asked for.
    QString m_signOutUserID;
    // Counts the questions asked and dropped, so a count that arrives late asks nothing.
    quint64 m_signOutQuestion = 0;
    bool m_preparingSignOut = false;
    bool m_signingOut = false;
    bool m_retrying = false;
};

} // namespace pinora
