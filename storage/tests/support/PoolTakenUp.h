#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace pinora::testing {

// Every thread of the pool kept busy until let go, as a pool taken up by other reads is:
// what is handed to the pool meanwhile waits, and the GUI thread must not.
class PoolTakenUp {
public:
    PoolTakenUp()
    {
        for (int i = 0; i < QThreadPool::globalInstance()->maxThreadCount(); ++i)
            QThreadPool::globalInstance()->start([this] { m_gate.acquire(); });
    }
    ~PoolTakenUp() { letGo(); }
    void letGo()
    {
        if (m_let)
            return;
        m_let = true;
        m_gate.release(QThreadPool::globalInstance()->maxThreadCount());
        QThreadPool::globalInstance()->waitForDone();
    }

private:
    QSemaphore m_gate;
    bool m_let = false;
};

} // namespace pinora::testing
