/*
 * Gathers a fresh set of sync line inputs from the engine, the account callback and a status
 * object built over both, on each call.
 */
#include "MenuBarSyncState.h"

#include "SyncEngineState.h"
#include "SyncStatus.h"

namespace pinora {

MenuBarSyncState::MenuBarSyncState(SyncEngineState* sync, CurrentUserID currentUserID,
                                   MaintenanceNotice maintenance)
    : m_sync(sync), m_currentUserID(std::move(currentUserID))
{
    // The callback parameter has already been moved from, so the status gets a copy of the member.
    if (sync)
        m_status = std::make_unique<SyncStatus>(*sync, std::move(maintenance), m_currentUserID);
}

// Defined here because the header only forward-declares SyncStatus, which unique_ptr must see
// complete to delete.
MenuBarSyncState::~MenuBarSyncState() = default;

MenuBarSyncLine::Inputs MenuBarSyncState::inputs() const
{
    // The engine pointer clears itself when the engine is destroyed; default inputs then derive to
    // signedOut.
    if (!m_sync || !m_status)
        return {};
    MenuBarSyncLine::Inputs inputs;
    inputs.isSyncing = m_sync->isSyncing();
    inputs.isSignedIn = m_currentUserID && m_currentUserID().has_value();
    // Being offline is a state the line does not call a failure, although the status
    // button shows it.
    if (m_status->hasIssue() && m_status->issueCode() != QLatin1String("offline"))
        inputs.issueMessage = m_status->issueMessage();
    inputs.isAutoSyncEnabled = m_sync->isAutoSyncEnabled();
    inputs.lastSyncedAt = m_sync->lastSyncedAt();
    return inputs;
}

} // namespace pinora
