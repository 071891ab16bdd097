#pragma once

#include <QCoroTask>
#include <QObject>

// After the Qt headers: moc reads the coroutine support only in this order.
#include "SuspendedWaiters.h"

namespace pinora {

// Keeps at most one sync round running. A request while a round runs does not start a
// second one: it makes the running round run its pass once more, however many requests
// came, and a request during that extra pass asks for yet another. So no request is lost
// and none starts a round of its own.
//
// GUI thread only.
class SyncRoundCoalescer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    explicit SyncRoundCoalescer(QObject* parent = nullptr);
    // Waiters still suspended are resumed, as if the round had ended.
    ~SyncRoundCoalescer() override;

    bool isRunning() const { return m_isRunning; }
    void setRunning(bool running);

    bool rerunRequested() const { return m_rerunRequested; }
    void setRerunRequested(bool requested) { m_rerunRequested = requested; }

    // A round is asked for. True when none ran and the caller now runs it; false when one
    // runs already and will run its pass again instead.
    bool request();

    // Called by the running round after each pass: true (and the request cleared) when
    // another pass was asked for meanwhile.
    bool takeRerun();

    // Ends the round: not running, then every waiter resumed in the order it came.
    void finish();

    // Returns at once when no round runs, else at the next finish(). No time limit and no
    // cancellation: a caller that needs a limit races it against a timer of its own.
    QCoro::Task<void> waitUntilIdle();

signals:
    void isRunningChanged();

private:
    bool m_isRunning = false;
    bool m_rerunRequested = false;
    SuspendedWaiters m_waiters;
};

} // namespace pinora
