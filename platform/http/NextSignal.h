#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>

namespace pinora::http {

// Awaits the next emission of a signal, then resumes from the event loop. QCoro's own
// signal awaiter queues one resumption per emission, and a second emission before the
// first is delivered resumes a coroutine that has already ended; this one listens for
// a single emission only. A sender destroyed first never resumes the waiter, so wait
// only on objects that outlive the waiting coroutine.
template <typename Sender, typename Signal> class NextSignal {
public:
    NextSignal(Sender* sender, Signal signal) : m_sender(sender), m_signal(signal) {}

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_connection =
            QObject::connect(m_sender.data(), m_signal, m_sender.data(), [this, waiter](auto&&...) {
                QObject::disconnect(m_connection);
                QMetaObject::invokeMethod(
                    m_sender.data(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
            });
    }

    void await_resume() const noexcept {}

private:
    QPointer<Sender> m_sender;
    Signal m_signal;
    QMetaObject::Connection m_connection;
};

} // namespace pinora::http
