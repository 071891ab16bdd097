#pragma once

#include "MaintenanceNotice.h"
#include "SyncStatusReporting.h"

#include <functional>
#include <optional>

namespace pinora {

class SyncEngineState;

// Whether sync is in trouble, condensed from the engine's state, the backend's maintenance
// and the signed-in user, for the home screen's status button and the menu-bar panel.
// Holds nothing of its own: every answer is worked out afresh from its sources.
//
// GUI thread only. `changed` follows the engine and the maintenance notice by itself; the
// owner calls accountChanged when the signed-in user changes.
class SyncStatus final : public SyncStatusReporting {
    Q_OBJECT

public:
    SyncStatus(SyncEngineState& sync, MaintenanceNotice maintenance,
               std::function<std::optional<QString>()> currentUserID, QObject* parent = nullptr);

    std::optional<QString> issueCode() const override;
    bool hasIssue() const override;
    QString issueMessage() const override;
    QString detailedIssueMessage() const override;

    void accountChanged() { emit changed(); }

private:
    QString sentence(QString (*forCode)(const std::optional<QString>&)) const;

    SyncEngineState& m_sync;
    MaintenanceNotice m_maintenance;
    std::function<std::optional<QString>()> m_currentUserID;
};

} // namespace pinora
