#pragma once

#include "CancellationToken.h"
#include "SyncClock.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace pinora {

// A wake-up for a short piece of background work comes with a completion that must be
// called once and in time. This runs the work and a time limit side by side and calls the
// completion with true when the work ends first, with false when the limit is reached
// first; the work is never cancelled and simply runs on. GUI thread only.
//
// Nothing on Linux wakes the program for background work, so nothing calls these yet; they
// are kept ready for a platform that does.
class BackgroundRefreshCompletion final {
public:
    using Completion = std::function<void(bool)>;
    using Work = std::function<QCoro::Task<void>()>;
    // Returns when the limit is reached, or at once when `cancel` fires.
    using TimeLimit = std::function<QCoro::Task<void>(CancellationToken cancel)>;

    explicit BackgroundRefreshCompletion(Completion completion)
        : m_completion(std::move(completion))
    {
    }

    // Takes the completion out and calls it with `finished`; later calls find none.
    void finish(bool finished);

    // Starts the limit, then the work, and returns at once without waiting for either.
    static void race(Work work, TimeLimit timeLimit, Completion completion);

private:
    Completion m_completion;
};

// The work of a push wake-up, bounded by 25 s on the monotonic clock.
namespace PushWakeCompletion {
inline constexpr double timeLimitSeconds = 25;

void run(BackgroundRefreshCompletion::Work work, BackgroundRefreshCompletion::Completion completion,
         std::shared_ptr<SyncClock> clock = SyncClock::live());
} // namespace PushWakeCompletion

} // namespace pinora
