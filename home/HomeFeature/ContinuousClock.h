#pragma once

#include <chrono>

namespace pinora {

// A clock that never jumps with the wall clock and keeps running while the machine
// sleeps, for ages and waits the user sees ("at most a minute old", "for five
// seconds"): a suspended laptop must not revive a stale link or stretch a mark.
struct ContinuousClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ContinuousClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

} // namespace pinora
