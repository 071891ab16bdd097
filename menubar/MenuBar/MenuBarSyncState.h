#pragma once

#include "MaintenanceNotice.h"
#include "MenuBarSyncLine.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace pinora {

class SyncEngineState;
class SyncStatus;

// What the status menu's sync line is made from in the running program: the sync
// engine's round and switches, whether somebody is signed in, and the issue the sync
// status over both would show. Without an engine nobody syncs, which the line shows as
// signed out. GUI thread only.
class MenuBarSyncState {
public:
    using CurrentUserID = std::function<std::optional<QString>()>;

    MenuBarSyncState(SyncEngineState* sync, CurrentUserID currentUserID,
                     MaintenanceNotice maintenance = {});
    ~MenuBarSyncState();

    MenuBarSyncLine::Inputs inputs() const;

private:
    QPointer<SyncEngineState> m_sync;
    CurrentUserID m_currentUserID;
    std::unique_ptr<SyncStatus> m_status;
};

} // namespace pinora
