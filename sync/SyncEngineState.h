#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace pinora {

// What the main window reads of the sync engine and how it asks for a round: whether a
// round or a sign-out reset runs, how the last round ended, and the manual "sync now".
// The engine implements it; the home screen's manual sync, its status button and its
// tests work against this alone.
//
// GUI thread only. Every property notifies only on a real change.
class SyncEngineState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool isResetting READ isResetting NOTIFY isResettingChanged)
    Q_PROPERTY(bool isAutoSyncEnabled READ isAutoSyncEnabled NOTIFY isAutoSyncEnabledChanged)
    Q_PROPERTY(QString lastErrorCode READ lastErrorCodeText NOTIFY lastErrorCodeChanged)
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAtValue NOTIFY lastSyncedAtChanged)

public:
    using QObject::QObject;

    // Whether the engine works at all in this build.
    virtual bool enabled() const = 0;
    virtual bool isSyncing() const = 0;
    // A sign-out reset of the local data is running.
    virtual bool isResetting() const = 0;
    virtual bool isAutoSyncEnabled() const = 0;
    // The code of the last failed round; nothing after a success.
    virtual std::optional<QString> lastErrorCode() const = 0;
    // The manual sync records "maintenance_mode" here when the backend still announces
    // maintenance after a fresh look.
    virtual void setLastErrorCode(const std::optional<QString>& code) = 0;
    // When the last successful round ended, as the engine recorded it.
    virtual std::optional<QDateTime> lastSyncedAt() const = 0;

    // Schedules a round after `debounceSeconds`, replacing one not yet started; nothing
    // while the engine is off, auto-sync is off or a reset runs.
    virtual void requestSync(double debounceSeconds) = 0;

    // Runs one round now (or joins the one running) after the engine's own checks, and
    // returns when it has ended or was skipped; with `onlyIfAutoSync` and auto-sync off it
    // returns at once. Never fails: a failure ends up in lastErrorCode.
    virtual QCoro::Task<void> syncNow(bool onlyIfAutoSync) = 0;

signals:
    void isSyncingChanged();
    void isResettingChanged();
    void isAutoSyncEnabledChanged();
    void lastErrorCodeChanged();
    void lastSyncedAtChanged();
    // A pass kept `count` cards of folders deleted on another device, ones the server
    // never had, by moving them to `folderName`; once per pass.
    void cardsKept(qint64 count, const QString& folderName);

private:
    QString lastErrorCodeText() const { return lastErrorCode().value_or(QString()); }
    QDateTime lastSyncedAtValue() const { return lastSyncedAt().value_or(QDateTime()); }
};

} // namespace pinora
