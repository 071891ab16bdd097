#pragma once

#include <QObject>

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
        auto opened = qCoro(&m_signal, &QObject::objectNameChanged);
        co_await opened;
    }
    void open()
    {
        m_open = true;
        m_signal.setObjectName(QStringLiteral("open"));
    }

private:
    QObject m_signal;
    bool m_open = false;
};

} // namespace pinora::testing
