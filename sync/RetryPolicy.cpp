/*
 * Computes the back-off before jitter; with roundRetry, attempt 8 gives 2 × 128 = 256 s and
 * attempt 9 gives 512, cut to 300.
 */
#include "RetryPolicy.h"

#include <algorithm>
#include <cmath>

namespace pinora {

const RetryPolicy RetryPolicy::roundRetry{2, 300, 9, 0.8, 1.2};
const RetryPolicy RetryPolicy::realtimeReconnect{1, 60, 7, 0.5, 1.5};

double RetryPolicy::baseDelay(int attempt) const
{
    const int clamped = std::clamp(attempt, 1, std::max(1, maxAttempt));
    return std::min(cap, firstDelay * std::ldexp(1.0, clamped - 1));
}

} // namespace pinora
