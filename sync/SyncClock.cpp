#include "SyncClock.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pinora {

namespace {

class QtTimer final : public SyncTimer {
public:
    QtTimer(double seconds, std::function<void()> fire) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, std::move(fire));
        m_timer->start(std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000)));
    }

    // The owner may drop its timer from inside the timer's own callback (a fire that
    // schedules the next one), so the QTimer is stopped now and deleted later.
    ~QtTimer() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer* m_timer;
};

class LiveClock final : public SyncClock {
public:
    std::unique_ptr<SyncTimer> start(double seconds, std::function<void()> fire) override
    {
        return std::make_unique<QtTimer>(seconds, std::move(fire));
    }

    double randomJitter(double low, double high) override
    {
        if (!std::isfinite(high - low) || high < low)
            qFatal("random jitter over a range without a finite width");
        // 53 random bits over their largest value: both ends of the range can come up.
        const quint64 top = (quint64(1) << 53) - 1;
        const quint64 draw = QRandomGenerator::system()->generate64() >> 11;
        return low + (high - low) * (double(draw) / double(top));
    }
};

} // namespace

std::shared_ptr<SyncClock> SyncClock::live()
{
    static const auto clock = std::make_shared<LiveClock>();
    return clock;
}

} // namespace pinora
