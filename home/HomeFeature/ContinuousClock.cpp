#include "ContinuousClock.h"

#include <ctime>

namespace pinora {

ContinuousClock::time_point ContinuousClock::now() noexcept
{
    timespec ts{};
    // CLOCK_BOOTTIME counts suspended time, which CLOCK_MONOTONIC leaves out.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

} // namespace pinora
