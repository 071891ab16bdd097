/*
 * Pins down when work given to a LaunchQueue runs. Before the drain it is held in submission
 * order; once runPending has started, perform runs new work at once, inside the call. The last
 * test covers AppLaunch, where the event loop starts the drain instead of a direct call.
 */
#include "LaunchQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

using namespace pinora;

TEST(LaunchQueue, HeldWorkRunsInSubmissionOrderOnlyWhenDrained)
{
    LaunchQueue queue;
    QStringList ran;
    // The name is captured by value because the closures run after the loop variable is gone.
    for (const char* name : {"A", "B", "C"})
        queue.perform([&ran, name] { ran << QString::fromLatin1(name); });
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(queue.isDrained());

    queue.runPending();
    EXPECT_EQ(ran, QStringList({"A", "B", "C"}));
    EXPECT_TRUE(queue.isDrained());
}

TEST(LaunchQueue, WorkSubmittedAfterTheDrainRunsBeforePerformReturns)
{
    LaunchQueue queue;
    // Draining an empty queue still counts and switches perform to running work immediately.
    queue.runPending();
    bool ran = false;
    queue.perform([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(LaunchQueue, WorkSubmittedWhileDrainingRunsInsideItsSubmitter)
{
    LaunchQueue queue;
    QStringList ran;
    // D is submitted while B still waits, yet runs between A-start and A-end: it neither joins the
    // held work nor waits for A to finish.
    queue.perform([&] {
        ran << "A-start";
        queue.perform([&] { ran << "D"; });
        ran << "A-end";
    });
    queue.perform([&] { ran << "B"; });
    queue.runPending();
    EXPECT_EQ(ran, QStringList({"A-start", "D", "A-end", "B"}));
}

TEST(LaunchQueue, ASecondDrainRunsNothingAgain)
{
    LaunchQueue queue;
    int runs = 0;
    queue.perform([&] { ++runs; });
    queue.runPending();
    queue.runPending();
    EXPECT_EQ(runs, 1);
}

// Held for the main window's first frame, the end of launching leaves the work waiting
// until the drain is asked for.
TEST(LaunchQueue, HeldQueueIsNotDrainedByTheEndOfLaunching)
{
    LaunchQueue queue;
    int runs = 0;
    queue.perform([&] { ++runs; });
    queue.hold();
    queue.runPendingUnlessHeld();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(queue.isDrained());
    queue.runPending();
    EXPECT_EQ(runs, 1);
    // The earlier hold has no effect after the drain, so this runs at once and takes the count
    // from 1 to 2.
    queue.perform([&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

// The program's queue: drained by the first turn of the event loop after registration,
// once however often registration is asked for.
TEST(AppLaunch, FirstTurnOfTheEventLoopDrainsTheProgramQueueOnce)
{
    AppLaunch::registerObserver();
    AppLaunch::registerObserver();
    QStringList ran;
    AppLaunch::perform([&] { ran << "menuBar"; });
    AppLaunch::perform([&] { ran << "updater"; });
    EXPECT_TRUE(ran.isEmpty());
    // Waiting here turns the event loop, which is what lets the drain happen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AppLaunch::queue().isDrained(); }, 2000));
    EXPECT_EQ(ran, QStringList({"menuBar", "updater"}));
    AppLaunch::perform([&] { ran << "late"; });
    EXPECT_EQ(ran.last(), "late");
}
