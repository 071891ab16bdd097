/*
 * Checks when synchronisation work fires, using a clock that moves only when the test advances it,
 * so waits of minutes cost no real time. The scheduler tests share one fixture: a debounce request
 * or a retry puts a wait on the clock, and advancing past its due time runs the callback, which
 * the test counts. The coalescer tests need no clock; they walk the sequence of request, rerun and
 * finish by hand, and watch when suspended coroutines resume. The last test covers how stored
 * progress values are read, written and cleared.
 */
#include "ManualSyncClock.h"
#include "RetryPolicy.h"
#include "SyncProgress.h"
#include "SyncRoundCoalescer.h"
#include "SyncScheduler.h"

#include "MemoryDefaultsSuite.h"
#include "TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace pinora;
using namespace pinora::testing;

namespace {

// A scheduler over a hand-driven clock whose fires only count themselves.
class Scheduling : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback finishes without suspending, so a fire is over by the time advance returns
        // and a test can read the count at once.
        scheduler.setOnFire([this](CancellationToken) -> QCoro::Task<void> {
            ++fires;
            co_return;
        });
    }

    // Declared before the scheduler because members are initialised in this order and the
    // scheduler's initialiser uses the clock.
    std::shared_ptr<ManualSyncClock> clock = std::make_shared<ManualSyncClock>();
    SyncScheduler scheduler{RetryPolicy::roundRetry, clock};
    int fires = 0;
};

// A round that stays open until the test ends it, the way a round awaits the network.
struct OpenRound {
    CancellationToken token;
    CancellationToken::Registration registration;
    bool ended = false;
    bool cancelled = false;
};

} // namespace

TEST(RetryPolicy, DelaysDoubleUpToTheCapAndTheAttemptStopsGrowing)
{
    // Attempts count from 1 and the delay is 2 doubled per further attempt: attempt 8 gives 256,
    // and attempt 9 would give 512 but is held at 300.
    const double rounds[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300};
    for (int attempt = 1; attempt <= 11; ++attempt)
        EXPECT_EQ(RetryPolicy::roundRetry.baseDelay(attempt), rounds[attempt - 1]) << attempt;
    // Same doubling from 1 with a cap of 60: attempt 6 gives 32, and attempt 7 would give 64.
    const double reconnects[] = {1, 2, 4, 8, 16, 32, 60, 60};
    for (int attempt = 1; attempt <= 8; ++attempt)
        EXPECT_EQ(RetryPolicy::realtimeReconnect.baseDelay(attempt), reconnects[attempt - 1])
            << attempt;
    EXPECT_DOUBLE_EQ(RetryPolicy::roundRetry.delay(3, 0.8), 6.4);
    // Jitter multiplies the delay after the cap, so the result may exceed the cap: 300 * 1.2 =
    // 360.
    EXPECT_DOUBLE_EQ(RetryPolicy::roundRetry.delay(9, 1.2), 360);
}

TEST(SyncClockLive, JitterStaysInsideTheRange)
{
    auto clock = SyncClock::live();
    for (int i = 0; i < 1000; ++i) {
        const double factor = clock->randomJitter(0.8, 1.2);
        ASSERT_GE(factor, 0.8);
        ASSERT_LE(factor, 1.2);
    }
    // A range of zero width must give exactly its bound.
    EXPECT_EQ(clock->randomJitter(1.0, 1.0), 1.0);
}

TEST_F(Scheduling, ABurstOfRequestsGivesOneFireOneDebounceAfterTheLast)
{
    // Requests fall at 0, 0.1 and so on up to 0.9, and the loop leaves the clock at 1.0. The first
    // request alone would be due by then, so a count of zero shows that later requests replaced
    // it. The last one is due at 1.9; the two steps below stop at 1.89 and 1.91.
    for (int i = 0; i < 10; ++i) {
        scheduler.schedule(1.0);
        clock->advance(0.1);
    }
    EXPECT_EQ(fires, 0);
    // The last request came 0.1 s ago.
    clock->advance(0.89);
    EXPECT_EQ(fires, 0);
    clock->advance(0.02);
    EXPECT_EQ(fires, 1);
    // Long enough to expose any replaced wait that was still queued.
    clock->advance(60);
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(scheduler.runningFireCount(), 0);
}

TEST_F(Scheduling, EachRequestWaitsItsCallersDebounce)
{
    scheduler.schedule(1.0);
    clock->advance(0.5);
    // A library change asks sooner; it replaces the interface's pending request.
    scheduler.schedule(0.25);
    // The clock reaches 0.75, exactly the new due time, so a wait fires on its due time and not
    // only after it.
    clock->advance(0.25);
    EXPECT_EQ(fires, 1);
    // Passes 1.0, when the replaced request would have fired.
    clock->advance(5);
    EXPECT_EQ(fires, 1);
}

TEST_F(Scheduling, FailuresRetryWithGrowingJitteredDelaysThatNeverStop)
{
    const double jitters[] = {0.8, 1.2, 1.0};
    for (double jitter : jitters) {
        clock->jitterFactor = jitter;
        // One scheduler serves all three jitter factors, so the attempt count of the previous pass
        // must be cleared first.
        scheduler.resetRetry();
        QList<double> waits;
        for (int failure = 1; failure <= 12; ++failure) {
            scheduler.scheduleRetry();
            // Measured from the clock's present time, not from its start, which is why it can be
            // compared with the plain delays below. The fire itself leaves the attempt count
            // alone, so the next wait is longer.
            const double due = clock->nextDue();
            waits.append(due);
            const int before = fires;
            clock->advance(due * 0.999);
            EXPECT_EQ(fires, before);
            // Only a thousandth of the wait is left; overshooting is harmless because no other
            // wait is pending.
            clock->advance(due);
            EXPECT_EQ(fires, before + 1) << failure;
        }
        const double expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300, 300};
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(waits[i], expected[i] * jitter, 1e-9) << i;
        // Twelve failures still leave the count at 9, the first attempt whose delay reaches the
        // cap.
        EXPECT_EQ(scheduler.retryAttempt(), 9);
    }
    ASSERT_FALSE(clock->jitterRanges.isEmpty());
    EXPECT_EQ(clock->jitterRanges.first(), std::make_pair(0.8, 1.2));
}

TEST_F(Scheduling, AfterAResetTheNextFailureWaitsTheFirstDelayAgain)
{
    // No time passes, so only the count climbs: the fourth retry would wait 16.
    for (int i = 0; i < 4; ++i)
        scheduler.scheduleRetry();
    scheduler.resetRetry();
    EXPECT_FALSE(scheduler.hasPendingRetry());
    scheduler.scheduleRetry();
    EXPECT_DOUBLE_EQ(clock->nextDue(), 2);

    for (int i = 0; i < 4; ++i)
        scheduler.scheduleRetry();
    // Cancelling drops the pending wait and also zeroes the count, which had reached 5; otherwise
    // the next retry would wait 64.
    scheduler.cancelAll();
    EXPECT_EQ(clock->pendingCount(), 0);
    scheduler.scheduleRetry();
    EXPECT_DOUBLE_EQ(clock->nextDue(), 2);
}

TEST_F(Scheduling, ZeroingTheAttemptKeepsAPendingRetry)
{
    scheduler.scheduleRetry();
    scheduler.scheduleRetry();
    // Unlike resetRetry, this changes the count and leaves the wait on the clock.
    scheduler.setRetryAttempt(0);
    EXPECT_TRUE(scheduler.hasPendingRetry());
    // The second retry waits 4. A single fire shows that it replaced the first, which was due at
    // 2.
    clock->advance(4);
    EXPECT_EQ(fires, 1);
}

TEST_F(Scheduling, ADebounceAndARetryBothFire)
{
    // The debounce and the retry are held apart, so scheduling one does not replace the other;
    // they come due at 1 and 2.
    scheduler.scheduleRetry();
    scheduler.schedule(1);
    clock->advance(2);
    EXPECT_EQ(fires, 2);
}

TEST_F(Scheduling, CancelAllStopsRunningFiresAndPendingWaits)
{
    QList<std::shared_ptr<OpenRound>> rounds;
    QList<std::coroutine_handle<>> suspended;
    // Refers to locals of this test while the scheduler belongs to the fixture, so no fire may
    // start once the body has ended.
    scheduler.setOnFire([&](CancellationToken token) -> QCoro::Task<void> {
        auto round = std::make_shared<OpenRound>();
        round->token = token;
        rounds.append(round);
        // Suspends until the token fires. The round keeps the registration: the coroutine
        // machinery may copy the awaiter.
        struct Wait {
            std::shared_ptr<OpenRound> round;
            // A token cancelled beforehand skips the suspension.
            bool await_ready() const { return round->token.isCancelled(); }
            void await_suspend(std::coroutine_handle<> handle)
            {
                // Resumes directly from the cancellation callback, so the rest of the round runs
                // inside cancelAll and its flags can be checked right after.
                round->registration = round->token.onCancel([handle] { handle.resume(); });
            }
            void await_resume() {}
        };
        Wait cancelled{round};
        co_await cancelled;
        round->cancelled = true;
        round->ended = true;
    });
    scheduler.fireNow();
    // A second immediate fire neither replaces nor waits for the first; both stay open.
    scheduler.fireNow();
    scheduler.schedule(1);
    scheduler.scheduleRetry();
    // Counts open rounds only, not the debounce and retry still waiting.
    EXPECT_EQ(scheduler.runningFireCount(), 2);
    scheduler.cancelAll();
    EXPECT_EQ(scheduler.runningFireCount(), 0);
    ASSERT_EQ(rounds.size(), 2);
    EXPECT_TRUE(rounds[0]->cancelled && rounds[1]->cancelled);
    EXPECT_EQ(scheduler.retryAttempt(), 0);
    // Far past both due times, 1 and 2, so a surviving wait would have opened a third round.
    clock->advance(1000);
    EXPECT_EQ(rounds.size(), 2);
}

TEST_F(Scheduling, AFireWithoutCallbackOnlyRemovesItsEntry)
{
    scheduler.setOnFire({});
    scheduler.fireNow();
    EXPECT_EQ(scheduler.runningFireCount(), 0);
}

TEST(SchedulingLifetime, WaitsOfAGoneSchedulerDoNothing)
{
    auto clock = std::make_shared<ManualSyncClock>();
    int fires = 0;
    {
        SyncScheduler scheduler(RetryPolicy::roundRetry, clock);
        scheduler.setOnFire([&](CancellationToken) -> QCoro::Task<void> {
            ++fires;
            co_return;
        });
        scheduler.schedule(1);
        scheduler.scheduleRetry();
    }
    // The test holds the clock too, so it outlives the scheduler and can pass the due times of
    // both abandoned waits.
    clock->advance(1000);
    EXPECT_EQ(fires, 0);
}

TEST(SyncRoundCoalescer, RequestsDuringARoundGiveOneRerunAndNoneIsLost)
{
    SyncRoundCoalescer coalescer;
    QSignalSpy changes(&coalescer, &SyncRoundCoalescer::isRunningChanged);
    // True tells the caller to run the round; false means the request was folded into the one
    // already running.
    ASSERT_TRUE(coalescer.request());
    EXPECT_TRUE(coalescer.isRunning());

    // Three callers during the first pass: one more pass, not three.
    EXPECT_FALSE(coalescer.request());
    EXPECT_FALSE(coalescer.request());
    EXPECT_FALSE(coalescer.request());
    // Taking the rerun clears the mark, so a request made afterwards sets it anew.
    EXPECT_TRUE(coalescer.takeRerun());
    // A late request during the last pass still gets its pass.
    EXPECT_FALSE(coalescer.request());
    EXPECT_TRUE(coalescer.takeRerun());
    EXPECT_FALSE(coalescer.takeRerun());
    coalescer.finish();
    EXPECT_FALSE(coalescer.isRunning());
    // One change at the start and one at the end; reruns do not toggle the state.
    EXPECT_EQ(changes.size(), 2);

    // After the round, a request starts the next one afresh.
    EXPECT_TRUE(coalescer.request());
    EXPECT_FALSE(coalescer.rerunRequested());
}

TEST(SyncRoundCoalescer, WaitersResumeInOrderAfterTheRoundHasEnded)
{
    SyncRoundCoalescer coalescer;
    QStringList order;
    // The name is taken by value because the coroutine reads it after suspending, when the
    // caller's temporary is gone.
    auto waiter = [&](QString name) -> QCoro::Task<void> {
        auto wait = coalescer.waitUntilIdle();
        co_await wait;
        // The suffix would betray a waiter resumed before the running state was cleared.
        order.append(name + (coalescer.isRunning() ? QStringLiteral(":running") : QString()));
    };

    auto idle = waiter(QStringLiteral("idle"));
    EXPECT_EQ(order, QStringList({QStringLiteral("idle")}));

    order.clear();
    coalescer.request();
    auto first = waiter(QStringLiteral("first"));
    auto second = waiter(QStringLiteral("second"));
    EXPECT_TRUE(order.isEmpty());
    // Resumes both waiters before returning, in the order they began to wait.
    coalescer.finish();
    EXPECT_EQ(order, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(SyncProgress, KeysOfThePullProgress)
{
    MemoryDefaultsSuite standard;
    EXPECT_FALSE(SyncProgress::lastSuccessfulSyncDate(standard));
    // Text that is not a date reads as no date.
    standard.setString(SyncProgress::lastSuccessfulAtKey, QStringLiteral("yesterday"));
    EXPECT_FALSE(SyncProgress::lastSuccessfulSyncDate(standard));

    const QDateTime when =
        QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);
    SyncProgress::setLastSuccessfulSyncDate(standard, when);
    EXPECT_EQ(SyncProgress::lastSuccessfulSyncDate(standard), when);
    // Storing no date removes the key.
    SyncProgress::setLastSuccessfulSyncDate(standard, std::nullopt);
    EXPECT_FALSE(standard.value(SyncProgress::lastSuccessfulAtKey).isValid());

    standard.setInteger(SyncProgress::cursorKey, 42);
    SyncProgress::setLastSuccessfulSyncDate(standard, when);
    SyncProgress::clear(standard);
    EXPECT_FALSE(standard.value(SyncProgress::cursorKey).isValid());
    EXPECT_FALSE(standard.value(SyncProgress::lastSuccessfulAtKey).isValid());
}
