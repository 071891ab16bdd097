/*
 * Runs a piece of work and a time limit as two coroutines that share one completion holder.
 * Whichever ends first takes the completion out and calls it, so the other finds nothing left to
 * call. When the work wins, it also cancels the limit; when the limit wins, the work runs on. The
 * push variant supplies a sleep on the given clock as the limit.
 */
#include "BackgroundRefreshCompletion.h"

#include "ClockSleep.h"

namespace pinora {

void BackgroundRefreshCompletion::finish(bool finished)
{
    // Emptied before the call, so a completion that itself calls finish again finds nothing.
    if (const Completion completion = std::exchange(m_completion, nullptr))
        completion(finished);
}

namespace {

QCoro::Task<void> awaitLimit(BackgroundRefreshCompletion::TimeLimit timeLimit,
                             CancellationToken cancel,
                             std::shared_ptr<BackgroundRefreshCompletion> pending)
{
    auto limit = timeLimit(std::move(cancel));
    co_await limit;
    pending->finish(false);
}

QCoro::Task<void> awaitWork(BackgroundRefreshCompletion::Work work, CancellationSource limit,
                            std::shared_ptr<BackgroundRefreshCompletion> pending)
{
    auto running = work();
    co_await running;
    // Finished before the limit is cancelled: the cancelled limit resumes at once and must
    // find the completion already taken.
    pending->finish(true);
    limit.cancel();
}

// A cancelled sleep simply returns.
QCoro::Task<void> sleepUntilLimit(std::shared_ptr<SyncClock> clock, CancellationToken cancel)
{
    auto sleeping =
        sleepOn(std::move(clock), PushWakeCompletion::timeLimitSeconds, std::move(cancel));
    co_await sleeping;
}

} // namespace

void BackgroundRefreshCompletion::race(Work work, TimeLimit timeLimit, Completion completion)
{
    auto pending = std::make_shared<BackgroundRefreshCompletion>(std::move(completion));
    const CancellationSource limit;
    // QCoro tasks start eagerly and run on when dropped, so neither result is kept. A limit that
    // returns without suspending reports false before the work has started.
    awaitLimit(std::move(timeLimit), limit.token(), pending);
    awaitWork(std::move(work), limit, pending);
}

void PushWakeCompletion::run(BackgroundRefreshCompletion::Work work,
                             BackgroundRefreshCompletion::Completion completion,
                             std::shared_ptr<SyncClock> clock)
{
    auto limit = [clock = std::move(clock)](CancellationToken cancel) {
        return sleepUntilLimit(clock, std::move(cancel));
    };
    BackgroundRefreshCompletion::race(std::move(work), std::move(limit), std::move(completion));
}

} // namespace pinora
