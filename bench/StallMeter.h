#pragma once

// The GUI thread's longest gap while an action runs, for the benchmark programs.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace pinora::bench {

// Ticks every 5 ms on the GUI thread and keeps the longest gap between two ticks.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    // Runs `action`, then the event loop until `done`, with the timer going throughout.
    // False when `done` did not come within a minute.
    template <typename Action, typename Done> bool measure(Action&& action, Done&& done)
    {
        const QDeadlineTimer bound(std::chrono::minutes(1));
        m_clock.start();
        m_last = 0;
        m_timer.start();
        action();
        bool settled = done();
        while (!settled && !bound.hasExpired()) {
            // Sleeps until the next event, the meter's own tick at the latest: a loop that
            // polled would spin the thread and lose it to the scheduler on a busy machine.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            settled = done();
        }
        tick();
        m_timer.stop();
        return settled;
    }

    void report(benchmark::State& state) const
    {
        state.counters["max_stall_ms"] = m_maxMs;
        state.counters["stalls_over_16ms"] = m_over16;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double gapMs = double(now - m_last) / 1e6;
        m_last = now;
        m_maxMs = std::max(m_maxMs, gapMs);
        if (gapMs > 16)
            ++m_over16;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_maxMs = 0;
    int m_over16 = 0;
};

} // namespace pinora::bench
