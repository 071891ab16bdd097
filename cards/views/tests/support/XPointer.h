#pragma once

#include "XcbTestClient.h"

#include <QList>
#include <QPoint>
#include <QTimer>

#include <functional>

#include <xcb/xtest.h>

namespace pinora::testing {

// A pointer of the test's own, moved and pressed through the X server like a user's.
class XPointer : public XcbTestClient {
public:
    void moveTo(QPoint at)
    {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, qint16(at.x()),
                            qint16(at.y()), 0);
        sync();
    }
    // Button 1 is the primary button, 3 the secondary one.
    void press(uint8_t button = 1) { fake(XCB_BUTTON_PRESS, button); }
    void release(uint8_t button = 1) { fake(XCB_BUTTON_RELEASE, button); }
    void click(uint8_t button = 1)
    {
        press(button);
        release(button);
    }

private:
    void fake(uint8_t type, uint8_t button)
    {
        xcb_test_fake_input(c, type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
};

// Moves the pointer one step of at most ten points per tick along `path` from `from`, also
// while a drag runs its own event loop, and lets go at the end once `readyToLetGo` holds.
// However the drag goes, it ends: one that never got ready is let go after a while.
class PointerTrip {
public:
    PointerTrip(XPointer& pointer, QPoint from, QList<QPoint> path,
                std::function<bool()> readyToLetGo)
        : m_pointer(pointer), m_at(from)
    {
        QObject::connect(&m_steps, &QTimer::timeout,
                         [this, path = std::move(path), ready = std::move(readyToLetGo)] {
                             if (m_next < path.size()) {
                                 const QPoint goal = path[m_next];
                                 m_at += QPoint(qBound(-10, goal.x() - m_at.x(), 10),
                                                qBound(-10, goal.y() - m_at.y(), 10));
                                 m_pointer.moveTo(m_at);
                                 if (m_at == goal)
                                     ++m_next;
                             } else if (ready()) {
                                 letGo();
                             }
                         });
        m_steps.start(20);
        QTimer::singleShot(15'000, &m_steps, [this] { letGo(); });
    }

    bool released() const { return m_released; }
    void letGo()
    {
        if (m_released)
            return;
        m_pointer.release();
        m_released = true;
        m_steps.stop();
    }

private:
    XPointer& m_pointer;
    QPoint m_at;
    qsizetype m_next = 0;
    QTimer m_steps;
    bool m_released = false;
};

} // namespace pinora::testing
