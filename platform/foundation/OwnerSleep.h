#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace pinora {

// Waits `duration` on the event loop on behalf of `owner`, and ends early when the owner
// is destroyed. A coroutine that pauses for an object (a status that fades, the first turn
// of a screen) so ends with that object, instead of staying suspended on a timer of its own
// that nothing fires once the event loop has stopped. Check the owner after the wait.
class OwnerSleep {
public:
    OwnerSleep(QObject* owner, std::chrono::milliseconds duration)
        : m_owner(owner), m_duration(duration)
    {
    }

    bool await_ready() const noexcept { return m_owner.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        // A child of the owner, so that the owner's destruction takes it along and resumes
        // the waiter from there.
        auto* timer = new QTimer(m_owner.data());
        timer->setSingleShot(true);
        auto ownerGone = std::make_shared<QMetaObject::Connection>();
        *ownerGone = QObject::connect(timer, &QObject::destroyed, [waiter] { waiter.resume(); });
        QObject::connect(timer, &QTimer::timeout, timer, [timer, ownerGone, waiter] {
            QObject::disconnect(*ownerGone);
            // Out of the owner's hands before the waiter runs: it may destroy the owner.
            timer->setParent(nullptr);
            timer->deleteLater();
            waiter.resume();
        });
        timer->start(m_duration);
    }

    void await_resume() const noexcept {}

private:
    QPointer<QObject> m_owner;
    std::chrono::milliseconds m_duration;
};

} // namespace pinora
