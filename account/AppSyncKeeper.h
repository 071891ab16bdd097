#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pinora {

class MaintenanceReporting;
class SyncEngineState;

// Keeps the sync engine's realtime connection running exactly while it is wanted: auto-sync
// is on, no sign-out reset runs, the backend is not in maintenance and a user is signed in.
// The engine's own switches are followed through its signals; the owner calls
// `inputsChanged` when maintenance or the signed-in user changes. Several changes before
// the next turn of the event loop lead to one evaluation.
//
// GUI thread only.
class AppSyncKeeper final : public QObject {
    Q_OBJECT
public:
    struct Services {
        SyncEngineState& sync;
        MaintenanceReporting& maintenance;
        std::function<std::optional<QString>()> currentUserID;
        // The engine's realtime commands; starting applies the engine's own gates and
        // does nothing while the listener runs.
        std::function<void()> startRealtime;
        std::function<void()> stopRealtime;
    };

    explicit AppSyncKeeper(Services services, QObject* parent = nullptr);

    // The four conditions, in this order, the first that fails deciding.
    bool realtimeWanted() const;

    // Effective once: evaluates now and after every change from then on.
    void start();
    bool isStarted() const { return m_isStarted; }

    // Applies the answer: always tells the engine, logs only when the answer changed.
    void evaluate();

public slots:
    void inputsChanged();

private:
    Services m_services;
    bool m_isStarted = false;
    bool m_evaluationQueued = false;
    std::optional<bool> m_lastWanted;
};

} // namespace pinora
