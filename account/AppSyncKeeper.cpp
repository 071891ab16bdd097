/*
 * Decides whether the realtime connection should run and passes the answer to the engine's start
 * or stop command. Signals and owner calls arrive at inputsChanged, which queues a single evaluate
 * for the next event loop turn; start evaluates directly. Nothing is evaluated before start.
 */
#include "AppSyncKeeper.h"

#include "Log.h"
#include "MaintenanceReporting.h"
#include "SyncEngineState.h"

#include <QTimer>

namespace pinora {

AppSyncKeeper::AppSyncKeeper(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services))
{
}

bool AppSyncKeeper::realtimeWanted() const
{
    // Read lazily, in order: a later input is not even asked once an earlier one decides.
    if (!m_services.sync.isAutoSyncEnabled() || m_services.sync.isResetting() ||
        m_services.maintenance.isInMaintenance())
        return false;
    // A missing currentUserID function counts as nobody signed in.
    return m_services.currentUserID && m_services.currentUserID().has_value();
}

void AppSyncKeeper::start()
{
    if (m_isStarted)
        return;
    // Set before evaluate is called, which returns early while this is false.
    m_isStarted = true;
    connect(&m_services.sync, &SyncEngineState::isAutoSyncEnabledChanged, this,
            &AppSyncKeeper::inputsChanged);
    connect(&m_services.sync, &SyncEngineState::isResettingChanged, this,
            &AppSyncKeeper::inputsChanged);
    evaluate();
}

void AppSyncKeeper::inputsChanged()
{
    if (!m_isStarted || m_evaluationQueued)
        return;
    m_evaluationQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before evaluating, so a change signalled during the evaluation queues another
        // one instead of being lost.
        m_evaluationQueued = false;
        evaluate();
    });
}

void AppSyncKeeper::evaluate()
{
    if (!m_isStarted)
        return;
    const bool wanted = realtimeWanted();
    // m_lastWanted is empty at first, so the first evaluation logs its answer even when that is
    // false.
    if (m_lastWanted != wanted) {
        m_lastWanted = wanted;
        if (wanted)
            qCInfo(log::sync(), "app-level realtime: conditions met, starting");
        else
            qCInfo(log::sync(), "app-level realtime: conditions not met, stopping");
    }
    const auto& command = wanted ? m_services.startRealtime : m_services.stopRealtime;
    if (command)
        command();
}

} // namespace pinora
