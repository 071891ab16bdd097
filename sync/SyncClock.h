#pragma once

#include <functional>
#include <memory>

namespace pinora {

// A pending wait of a SyncClock. Dropping it cancels the wait: the callback does not run.
class SyncTimer {
public:
    virtual ~SyncTimer() = default;
};

// Waiting and randomness of the sync scheduling, replaceable so that tests step time by
// hand and fix the random factors instead of sleeping.
class SyncClock {
public:
    virtual ~SyncClock() = default;

    // Calls `fire` once, on the GUI thread, `seconds` from now, unless the returned timer
    // has been dropped first.
    [[nodiscard]] virtual std::unique_ptr<SyncTimer> start(double seconds,
                                                           std::function<void()> fire) = 0;

    // A real inside the closed range [low, high].
    virtual double randomJitter(double low, double high) = 0;

    // Precise timers of the event loop and the system's random source. A range without a
    // finite width is a programming error and stops the program.
    static std::shared_ptr<SyncClock> live();
};

} // namespace pinora
