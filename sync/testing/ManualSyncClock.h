#pragma once

#include "SyncClock.h"

#include <QList>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace pinora::testing {

// A clock that moves only when the test says so, with a fixed random factor. Waits fire in
// order of their due time when advance() passes it; a dropped wait never fires.
class ManualSyncClock final : public SyncClock {
public:
    // The factor every randomJitter call returns; a value outside the range is clamped.
    double jitterFactor = 1.0;
    // Every range randomJitter was asked for, in order.
    QList<std::pair<double, double>> jitterRanges;

    std::unique_ptr<SyncTimer> start(double seconds, std::function<void()> fire) override
    {
        auto state = std::make_shared<Pending>(Pending{m_now + seconds, std::move(fire), m_next++});
        m_pending.append(state);
        m_started.append(seconds);
        return std::make_unique<Handle>(state);
    }

    double randomJitter(double low, double high) override
    {
        jitterRanges.append({low, high});
        return std::clamp(jitterFactor, low, high);
    }

    double now() const { return m_now; }
    // The durations of every wait started, in order.
    const QList<double>& startedWaits() const { return m_started; }
    // Waits neither fired nor dropped.
    int pendingCount()
    {
        prune();
        return int(m_pending.size());
    }
    // Seconds until the earliest pending wait; infinity when none is pending.
    double nextDue()
    {
        prune();
        double due = std::numeric_limits<double>::infinity();
        for (const auto& pending : m_pending)
            due = std::min(due, pending->due);
        return due - m_now;
    }

    // Moves time forward, firing each wait that falls due on the way, earliest first.
    // A wait started by a callback fires too when it falls due within the same advance.
    void advance(double seconds)
    {
        const double target = m_now + seconds;
        for (;;) {
            prune();
            auto earliest = std::min_element(
                m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
                    return a->due < b->due || (a->due == b->due && a->order < b->order);
                });
            if (earliest == m_pending.end() || (*earliest)->due > target)
                break;
            auto due = *earliest;
            m_pending.erase(earliest);
            m_now = std::max(m_now, due->due);
            due->fired = true;
            auto fire = std::move(due->fire);
            fire();
        }
        m_now = target;
    }

private:
    struct Pending {
        double due;
        std::function<void()> fire;
        quint64 order;
        bool dropped = false;
        bool fired = false;
    };
    class Handle final : public SyncTimer {
    public:
        explicit Handle(std::shared_ptr<Pending> state) : m_state(std::move(state)) {}
        ~Handle() override { m_state->dropped = true; }

    private:
        std::shared_ptr<Pending> m_state;
    };

    void prune()
    {
        m_pending.removeIf([](const auto& pending) { return pending->dropped; });
    }

    double m_now = 0;
    quint64 m_next = 0;
    QList<std::shared_ptr<Pending>> m_pending;
    QList<double> m_started;
};

} // namespace pinora::testing
