#pragma once

namespace pinora {

// A back-off: the first delay doubles with every attempt up to a cap, and every delay is
// multiplied by a random factor from the jitter range.
struct RetryPolicy {
    double firstDelay = 0;
    double cap = 0;
    // The attempt number stops growing here; the retries themselves go on.
    int maxAttempt = 0;
    double jitterLow = 1;
    double jitterHigh = 1;

    // min(cap, firstDelay × 2^(attempt − 1)) before jitter; attempt counts from 1.
    double baseDelay(int attempt) const;
    // The same times the factor drawn for it.
    double delay(int attempt, double jitterFactor) const
    {
        return baseDelay(attempt) * jitterFactor;
    }

    // Failed sync rounds: 2, 4, 8 … 256, then 300 s, each × 0.8 to 1.2.
    static const RetryPolicy roundRetry;
    // Reconnects of the event stream: 1, 2, 4 … 60 s, each × 0.5 to 1.5.
    static const RetryPolicy realtimeReconnect;
};

} // namespace pinora
