/*
 * Condenses the signed-in user, a running reset, maintenance and the engine's last error, in that
 * order of precedence, into one issue code, and turns the code into text. hasIssue and both
 * message methods go through issueCode, so they agree on the cause. The constructor passes on
 * changes in the engine and the notice as `changed`.
 */
#include "SyncStatus.h"

#include "APIError.h"
#include "SyncEngineState.h"
#include "SyncErrorCode.h"
#include "SyncIssueMessage.h"

namespace pinora {

SyncStatus::SyncStatus(SyncEngineState& sync, MaintenanceNotice maintenance,
                       std::function<std::optional<QString>()> currentUserID, QObject* parent)
    : SyncStatusReporting(parent), m_sync(sync), m_maintenance(std::move(maintenance)),
      m_currentUserID(std::move(currentUserID))
{
    connect(&sync, &SyncEngineState::lastErrorCodeChanged, this, &SyncStatus::changed);
    connect(&sync, &SyncEngineState::isSyncingChanged, this, &SyncStatus::changed);
    connect(&sync, &SyncEngineState::isResettingChanged, this, &SyncStatus::changed);
    if (m_maintenance.observe)
        m_maintenance.observe(this, [this] { emit changed(); });
}

std::optional<QString> SyncStatus::issueCode() const
{
    // Comes first, so with nobody signed in even maintenance is not an issue.
    if (!m_currentUserID || !m_currentUserID())
        return std::nullopt;
    if (m_sync.isResetting())
        return std::nullopt;
    const std::optional<QString> code = m_sync.lastErrorCode();
    // Maintenance outranks whatever the engine reports: a last error of "timeout", or none at all,
    // both give the maintenance code.
    if (m_maintenance.isActive && m_maintenance.isActive())
        return APIError::maintenanceCode;
    if (!code)
        return std::nullopt;
    // Being offline is shown although elsewhere it counts as a state; a maintenance code
    // left by the last round stays until a later round replaces it.
    if (*code == QLatin1String("offline") || *code == APIError::maintenanceCode)
        return code;
    if (isExpectedSyncErrorCode(code))
        return std::nullopt;
    return code;
}

bool SyncStatus::hasIssue() const
{
    // A running round hides the issue only here; issueCode and the messages still report it
    // meanwhile.
    return !m_sync.isSyncing() && issueCode().has_value();
}

QString SyncStatus::sentence(QString (*forCode)(const std::optional<QString>&)) const
{
    const std::optional<QString> code = issueCode();
    // Also true for a maintenance code left by the last round when isActive already answers false,
    // so that case gets the notice's sentence too.
    if (code == APIError::maintenanceCode && m_maintenance.message)
        return m_maintenance.message();
    return forCode(code);
}

QString SyncStatus::issueMessage() const
{
    return sentence(&SyncIssueMessage::message);
}

QString SyncStatus::detailedIssueMessage() const
{
    return sentence(&SyncIssueMessage::detailedMessage);
}

} // namespace pinora
