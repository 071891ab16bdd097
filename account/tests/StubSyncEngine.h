/*
 * Implements the engine interface over plain public fields. A test may write a field directly,
 * which is silent, or use a setter, which also emits the matching signal. Asking for a sync starts
 * no round and changes no field.
 */
#pragma once

#include "SyncEngineState.h"

namespace pinora::testing {

// An engine whose state the test sets by hand; the setters tell observers, as the real
// engine does.
class StubSyncEngine final : public SyncEngineState {
public:
    bool enabled() const override { return true; }
    bool isSyncing() const override { return syncing; }
    bool isResetting() const override { return resetting; }
    bool isAutoSyncEnabled() const override { return autoSync; }
    std::optional<QString> lastErrorCode() const override { return code; }
    void setLastErrorCode(const std::optional<QString>& value) override
    {
        // Stored before the signal, so a directly connected slot already reads the new value; an
        // equal value is announced too.
        code = value;
        emit lastErrorCodeChanged();
    }
    std::optional<QDateTime> lastSyncedAt() const override { return std::nullopt; }
    void requestSync(double) override {}
    QCoro::Task<void> syncNow(bool) override { co_return; }

    void setAutoSync(bool value)
    {
        autoSync = value;
        emit isAutoSyncEnabledChanged();
    }
    void setResetting(bool value)
    {
        resetting = value;
        emit isResettingChanged();
    }

    bool syncing = false;
    bool resetting = false;
    bool autoSync = true;
    std::optional<QString> code;
};

} // namespace pinora::testing
