#pragma once

#include "MaintenanceNotice.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace pinora {

class SyncEngineState;
class SyncRequestGate;
class SyncStatusReporting;

// The home screen's manual sync: the sync button, the "sync" action and a tip that leads
// to sync all start it here. It runs even with automatic sync off, one request at a time
// through the gate; a signed-out user is asked to sign in first and the sync resumes once
// the sign-in sheet closes signed in; announced maintenance is looked up afresh before it
// is reported; and a failed round is reported once it has ended, unless the account
// changed or a sheet is up meanwhile.
//
// GUI thread only. Every property notifies only on a real change.
class ManualSyncFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each home screen makes its own flow.")
    Q_PROPERTY(Sheet sheet READ sheet NOTIFY sheetChanged)
    Q_PROPERTY(bool isAwaitingLogin READ isAwaitingLogin NOTIFY isAwaitingLoginChanged)
    Q_PROPERTY(bool resumesManualSyncAfterLogin READ resumesManualSyncAfterLogin NOTIFY
                   resumesManualSyncAfterLoginChanged)
    Q_PROPERTY(ButtonState buttonState READ buttonState NOTIFY buttonStateChanged)

public:
    enum class Sheet { None, Login };
    Q_ENUM(Sheet)

    // What the sync status button shows, first match wins.
    enum class ButtonState { Syncing, Checking, SignIn, Retry, Idle };
    Q_ENUM(ButtonState)

    struct Services {
        SyncEngineState& sync;
        SyncStatusReporting& status;
        SyncRequestGate& requests;
        MaintenanceNotice maintenance;
        // The signed-in account, nothing when signed out.
        std::function<std::optional<QString>()> currentUserID;
        // Reports a failed manual round to the user.
        std::function<void(const QString&)> showProblem;
        // An ordinary sync request, for a sign-in that was not for a manual sync.
        std::function<void()> triggerSync;
        // After a manual round ran for the account that started it.
        std::function<void()> didSync;
    };

    explicit ManualSyncFlow(Services services, QObject* parent = nullptr);

    Sheet sheet() const { return m_sheet; }
    bool isAwaitingLogin() const { return m_isAwaitingLogin; }
    bool resumesManualSyncAfterLogin() const { return m_resumesAfterLogin; }
    ButtonState buttonState() const;

    SyncEngineState& sync() const { return m_services.sync; }
    SyncStatusReporting& status() const { return m_services.status; }
    SyncRequestGate& requests() const { return m_services.requests; }

    // Starts a manual sync, or asks for sign-in first; nothing while a round, a reset or
    // a manual request runs.
    Q_INVOKABLE void startManualSync();
    // The sign-in sheet has closed.
    Q_INVOKABLE void resumeAfterLogin();
    // The sheet's owner saw it close: the request for it is cleared (unless it already
    // asks for another), then the flow resumes as after a sign-in.
    Q_INVOKABLE void sheetClosed();
    // Forgets a waiting manual sync and closes the sign-in sheet; a running one goes on.
    Q_INVOKABLE void cancel();

    // The owner calls this when the signed-in account changes, so the button follows.
    Q_INVOKABLE void accountChanged();

signals:
    void sheetChanged();
    void isAwaitingLoginChanged();
    void resumesManualSyncAfterLoginChanged();
    void buttonStateChanged();

private:
    void beginSync(const QString& account);
    void beginMaintenanceCheck(const QString& account);
    void finishManualSync(const QString& account);
    static QCoro::Task<void> syncWork(QPointer<ManualSyncFlow> self, QString account);
    static QCoro::Task<void> maintenanceCheck(QPointer<ManualSyncFlow> self);

    void setSheet(Sheet sheet);
    void setAwaitingLogin(bool value);
    void setResumesAfterLogin(bool value);
    void updateButtonState();

    Services m_services;
    Sheet m_sheet = Sheet::None;
    bool m_isAwaitingLogin = false;
    bool m_resumesAfterLogin = false;
    ButtonState m_buttonState = ButtonState::Idle;
};

} // namespace pinora
