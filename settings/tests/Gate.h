#pragma once

#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace pinora::testing {

// A wait that a test ends by hand: a task awaiting it goes on once the gate opens.
class Gate {
public:
    QCoro::Task<void> wait()
    {
        if (m_open)
            co_return;
        auto opened = qCoro(&m_signal, &QTimer::timeout);
        co_await opened;
    }
    void open()
    {
        m_open = true;
        m_signal.setSingleShot(true);
        m_signal.start(0);
    }

private:
    // A signal that carries its private tag when emitted: QObject's objectNameChanged,
    // emitted by the property system without it, makes QCoro's slot bind a null reference.
    QTimer m_signal;
    bool m_open = false;
};

} // namespace pinora::testing
