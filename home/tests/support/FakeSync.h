#pragma once

#include "MaintenanceNotice.h"
#include "ManualSyncFlow.h"
#include "SuspendedWaiters.h"
#include "SyncEngineState.h"
#include "SyncRequestGate.h"
#include "SyncStatusReporting.h"

#include <QCoroTask>

#include <optional>

namespace pinora::testing {

// An engine whose rounds last until the test ends them, so a test sees every state a
// round passes through without waiting on time.
class FakeSyncEngine final : public SyncEngineState {
public:
    bool enabled() const override { return true; }
    bool isSyncing() const override { return m_syncing; }
    bool isResetting() const override { return m_resetting; }
    bool isAutoSyncEnabled() const override { return m_autoSync; }
    std::optional<QString> lastErrorCode() const override { return m_errorCode; }
    void setLastErrorCode(const std::optional<QString>& code) override
    {
        if (m_errorCode == code)
            return;
        m_errorCode = code;
        emit lastErrorCodeChanged();
    }
    std::optional<QDateTime> lastSyncedAt() const override { return m_lastSyncedAt; }
    void requestSync(double debounceSeconds) override { requested.append(debounceSeconds); }

    QCoro::Task<void> syncNow(bool onlyIfAutoSync) override
    {
        syncNowArguments.append(onlyIfAutoSync);
        setSyncing(true);
        co_await m_rounds.until(true);
    }

    // Ends every round in flight, with `errorCode` as its outcome.
    void endRounds(const std::optional<QString>& errorCode = std::nullopt)
    {
        setLastErrorCode(errorCode);
        setSyncing(false);
        m_rounds.resumeAll();
    }

    void setSyncing(bool value)
    {
        if (m_syncing == value)
            return;
        m_syncing = value;
        emit isSyncingChanged();
    }
    void setAutoSync(bool value)
    {
        if (m_autoSync == value)
            return;
        m_autoSync = value;
        emit isAutoSyncEnabledChanged();
    }
    void setResetting(bool value)
    {
        if (m_resetting == value)
            return;
        m_resetting = value;
        emit isResettingChanged();
    }
    void setLastSyncedAt(const std::optional<QDateTime>& value)
    {
        if (m_lastSyncedAt == value)
            return;
        m_lastSyncedAt = value;
        emit lastSyncedAtChanged();
    }

    QList<bool> syncNowArguments;
    QList<double> requested;

private:
    bool m_syncing = false;
    bool m_resetting = false;
    bool m_autoSync = true;
    std::optional<QString> m_errorCode;
    std::optional<QDateTime> m_lastSyncedAt;
    SuspendedWaiters m_rounds;
};

// The status over the fake engine, with the rules the real one follows: no issue while a
// round runs, and "offline" or "auth_required" are states rather than failures.
class FakeSyncStatus final : public SyncStatusReporting {
public:
    explicit FakeSyncStatus(FakeSyncEngine& engine) : m_engine(engine)
    {
        connect(&engine, &SyncEngineState::lastErrorCodeChanged, this, &FakeSyncStatus::changed);
        connect(&engine, &SyncEngineState::isSyncingChanged, this, &FakeSyncStatus::changed);
    }

    std::optional<QString> issueCode() const override
    {
        const std::optional<QString> code = m_engine.lastErrorCode();
        if (m_engine.isResetting() || !code || *code == "offline" || *code == "auth_required")
            return std::nullopt;
        return code;
    }
    bool hasIssue() const override { return !m_engine.isSyncing() && issueCode(); }
    QString issueMessage() const override { return "issue " + issueCode().value_or(QString()); }
    QString detailedIssueMessage() const override
    {
        return "problem " + issueCode().value_or(QString());
    }

private:
    FakeSyncEngine& m_engine;
};

// Maintenance announced until a fresh fetch says otherwise; the fetch lasts until the test
// answers it.
struct FakeMaintenance {
    bool active = false;
    bool activeAfterRefresh = false;
    int refreshes = 0;
    SuspendedWaiters fetches;

    QCoro::Task<void> refresh()
    {
        ++refreshes;
        co_await fetches.until(true);
        active = activeAfterRefresh;
    }

    MaintenanceNotice notice()
    {
        return {[this] { return active; },
                [] { return QStringLiteral("maintenance"); },
                [this] { return refresh(); },
                {}};
    }
};

// A manual sync flow over the fakes, signed in as "user-1", that records what it reports.
struct FakeSyncFlow {
    FakeSyncEngine engine;
    FakeSyncStatus status{engine};
    SyncRequestGate gate;
    FakeMaintenance maintenance;
    std::optional<QString> account = QStringLiteral("user-1");
    QStringList problems;
    int triggered = 0;
    int didSync = 0;
    ManualSyncFlow flow{ManualSyncFlow::Services{
        engine, status, gate, maintenance.notice(), [this] { return account; },
        [this](const QString& text) { problems.append(text); }, [this] { ++triggered; },
        [this] { ++didSync; }}};
};

} // namespace pinora::testing
