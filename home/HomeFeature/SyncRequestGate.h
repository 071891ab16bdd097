#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace pinora {

// Lets one manual sync request run at a time. A request that arrives while another runs
// is dropped, not queued: a second click on the sync button must not start a second
// round behind the first.
//
// Each request gets an identifier; only the finish of the newest request clears the
// flag and runs its callback, so a work that hands over to a newer request (the
// maintenance check does) leaves that request's state alone.
//
// GUI thread only. `isRunning` notifies only on a real change.
class SyncRequestGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each home screen makes its own gate.")
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    using Work = std::function<QCoro::Task<void>()>;

    explicit SyncRequestGate(QObject* parent = nullptr);

    bool isRunning() const { return m_isRunning; }
    const QUuid& currentID() const { return m_currentID; }

    // Starts `work` and returns at once; `finish` runs on the GUI thread after the work,
    // unless a newer request has begun meanwhile. Nothing runs while a request runs.
    void begin(Work work, std::function<void()> finish);

    // For a work that starts over under a new request of its own.
    void setRunning(bool running);

signals:
    void isRunningChanged();

private:
    static QCoro::Task<void> run(QPointer<SyncRequestGate> self, QUuid id, Work work,
                                 std::function<void()> finish);
    void finish(const QUuid& id, const std::function<void()>& finish);

    bool m_isRunning = false;
    QUuid m_currentID;
};

} // namespace pinora
