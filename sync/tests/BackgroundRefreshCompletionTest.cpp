#include "BackgroundRefreshCompletion.h"

#include "ClockSleep.h"
#include "ManualSyncClock.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Wake-up work that takes `seconds` of the test's clock and then marks itself done.
class WakeUp : public ::testing::Test {
protected:
    BackgroundRefreshCompletion::Work work(double seconds)
    {
        return [this, seconds] { return sleepThenMark(clock, seconds, &workDone); };
    }
    void run(double workSeconds)
    {
        PushWakeCompletion::run(
            work(workSeconds),
            [this](bool finished) {
                calls.append({clock->now(), finished});
            },
            clock);
    }
    static QCoro::Task<void> sleepThenMark(std::shared_ptr<SyncClock> clock, double seconds,
                                           bool* done)
    {
        if (seconds > 0) {
            auto sleeping = sleepOn(std::move(clock), seconds, {});
            co_await sleeping;
        }
        *done = true;
    }

    std::shared_ptr<ManualSyncClock> clock = std::make_shared<ManualSyncClock>();
    QList<std::pair<double, bool>> calls;
    bool workDone = false;
};

} // namespace

TEST_F(WakeUp, WorkWithinTheLimitCompletesOnceWithTrue)
{
    run(1);
    EXPECT_EQ(clock->startedWaits().first(), PushWakeCompletion::timeLimitSeconds);
    clock->advance(1);
    EXPECT_EQ(calls, (QList<std::pair<double, bool>>{{1, true}}));
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->advance(60);
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(WakeUp, WorkPastTheLimitCompletesWithFalseAndRunsOn)
{
    run(40);
    clock->advance(25);
    EXPECT_EQ(calls, (QList<std::pair<double, bool>>{{25, false}}));
    EXPECT_FALSE(workDone);
    clock->advance(15);
    EXPECT_TRUE(workDone);
    EXPECT_EQ(calls.size(), 1);
}

TEST_F(WakeUp, WhicheverEndsFirstInOneTurnIsTheOnlyCall)
{
    // Work that needs no wait at all ends before the limit is even awaited.
    run(0);
    EXPECT_EQ(calls, (QList<std::pair<double, bool>>{{0, true}}));
    EXPECT_EQ(clock->pendingCount(), 0);

    // Work and limit due at the same instant: the limit was started first and wins.
    calls.clear();
    workDone = false;
    run(25);
    clock->advance(25);
    EXPECT_TRUE(workDone);
    EXPECT_EQ(calls, (QList<std::pair<double, bool>>{{25, false}}));
}
