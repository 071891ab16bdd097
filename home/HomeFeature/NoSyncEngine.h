#pragma once

#include "SyncEngineState.h"

namespace pinora {

// The sync engine of a program that runs without one: it is switched off, never syncs and
// has no outcome to report. The home screen stands it in until the program hands down a
// real engine, so the sync button shows the signed-out state, which is the truth on a
// machine with no account.
class NoSyncEngine final : public SyncEngineState {
public:
    using SyncEngineState::SyncEngineState;

    bool enabled() const override { return false; }
    bool isSyncing() const override { return false; }
    bool isResetting() const override { return false; }
    bool isAutoSyncEnabled() const override { return false; }
    std::optional<QString> lastErrorCode() const override { return m_lastErrorCode; }
    void setLastErrorCode(const std::optional<QString>& code) override
    {
        if (m_lastErrorCode == code)
            return;
        m_lastErrorCode = code;
        emit lastErrorCodeChanged();
    }
    std::optional<QDateTime> lastSyncedAt() const override { return std::nullopt; }
    void requestSync(double) override {}
    QCoro::Task<void> syncNow(bool) override { co_return; }

private:
    std::optional<QString> m_lastErrorCode;
};

} // namespace pinora
