#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

namespace pinora::testing {

// A clock for the views' animations that moves only when the test says.
class SteppedAnimationClock : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }

    void runFor(qint64 ms)
    {
        for (const qint64 end = m_elapsed + ms; m_elapsed < end;) {
            // Animations that were just started join the clock through a queued call.
            QCoreApplication::processEvents();
            m_elapsed += 5;
            advance();
        }
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

} // namespace pinora::testing
