/*
 * Drives a manual sync from the request to its reported end, with fakes for the engine, the
 * account and the maintenance check. A request needs an account; while maintenance is active it
 * first waits for a refresh of that state, and only then does it reach the engine, with the gate
 * running until the round ends. Suspended work stands still until a test calls endRounds or
 * resumeAll, so a test can change the account or read the button state in between. The outcome is
 * read from the engine's recorded arguments, the reported problems and the counters.
 */
#include "ManualSyncFlow.h"
#include "SyncRequestGate.h"

#include "support/FakeSync.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using State = ManualSyncFlow::ButtonState;

namespace {

class ManualSyncFlowTest : public ::testing::Test, protected FakeSyncFlow {};

} // namespace

TEST(SyncRequestGate, DropsRequestsWhileOneRunsAndFinishesOnlyTheNewest)
{
    SyncRequestGate gate;
    SuspendedWaiters works;
    int started = 0;
    QStringList finished;
    const auto work = [&]() -> QCoro::Task<void> {
        ++started;
        // Keeps each started work suspended until resumeAll, so the first and the second work are
        // in flight together below.
        co_await works.until(true);
    };

    gate.begin(work, [&] { finished << "first"; });
    gate.begin(work, [&] { finished << "dropped"; });
    EXPECT_TRUE(gate.isRunning());
    EXPECT_EQ(started, 1) << "a second request is dropped, not queued";

    // A work that hands over to a newer request: the older finish must leave it alone.
    gate.setRunning(false);
    gate.begin(work, [&] { finished << "second"; });
    EXPECT_EQ(started, 2);
    // Both works end here, the older one included. Its finish is skipped because the gate's
    // current request is the second, so the list holds "second" alone.
    works.resumeAll();
    EXPECT_EQ(finished, QStringList{"second"});
    EXPECT_FALSE(gate.isRunning());
}

TEST_F(ManualSyncFlowTest, TwoRequestsStartOneRound)
{
    flow.startManualSync();
    flow.startManualSync();
    // The list gets one entry per round, so comparing it whole checks count and argument together:
    // {false, false} would mean that the second request had reached the engine too.
    EXPECT_EQ(engine.syncNowArguments, QList<bool>{false}) << "one round, auto-sync or not";
    EXPECT_EQ(flow.buttonState(), State::Syncing);

    engine.endRounds();
    EXPECT_FALSE(gate.isRunning());
    EXPECT_EQ(didSync, 1);
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(flow.buttonState(), State::Idle);

    // The account is signed in and the gate is free again, so the reset alone stops the third
    // request.
    engine.setResetting(true);
    flow.startManualSync();
    EXPECT_EQ(engine.syncNowArguments.size(), 1) << "nothing during a sign-out reset";
}

TEST_F(ManualSyncFlowTest, AFailedRoundIsReportedOnlyToTheSameAccountWithoutASheet)
{
    flow.startManualSync();
    engine.endRounds(QStringLiteral("server"));
    EXPECT_EQ(problems, QStringList{"problem server"});
    EXPECT_EQ(flow.buttonState(), State::Retry);

    flow.startManualSync();
    // The account changes between the request and its end, so the error belongs to an account that
    // is no longer there.
    account = QStringLiteral("user-2");
    engine.endRounds(QStringLiteral("server"));
    EXPECT_EQ(problems.size(), 1) << "another account signed in meanwhile";
    // The first round counted although it failed: didSync marks an end under the same account, not
    // a success. The second round ended under user-2 and adds nothing.
    EXPECT_EQ(didSync, 1);

    // This round starts and ends under user-2, so its code alone keeps it out of the problems.
    flow.startManualSync();
    engine.endRounds(QStringLiteral("offline"));
    EXPECT_EQ(problems.size(), 1) << "a state, not a failure";
}

TEST_F(ManualSyncFlowTest, SignedOutAsksForSignInAndResumesAfterIt)
{
    account.reset();
    EXPECT_EQ(flow.buttonState(), State::SignIn);
    flow.startManualSync();
    EXPECT_EQ(flow.sheet(), ManualSyncFlow::Sheet::Login);
    EXPECT_TRUE(flow.isAwaitingLogin());
    EXPECT_TRUE(flow.resumesManualSyncAfterLogin());
    EXPECT_TRUE(engine.syncNowArguments.isEmpty());

    // The account must be set before resumeAfterLogin. Called while still signed out, it drops the
    // waiting sync, as the next test shows.
    account = QStringLiteral("user-1");
    flow.resumeAfterLogin();
    EXPECT_FALSE(flow.isAwaitingLogin());
    EXPECT_FALSE(flow.resumesManualSyncAfterLogin());
    EXPECT_EQ(engine.syncNowArguments.size(), 1) << "the waiting sync runs without a new request";
    EXPECT_EQ(triggered, 0);
    engine.endRounds();
    EXPECT_EQ(didSync, 1);
}

TEST_F(ManualSyncFlowTest, AbandonedOrUnrelatedSignInRunsNoManualSync)
{
    account.reset();
    flow.startManualSync();
    flow.resumeAfterLogin();
    EXPECT_FALSE(flow.isAwaitingLogin());
    EXPECT_FALSE(flow.resumesManualSyncAfterLogin());
    EXPECT_TRUE(engine.syncNowArguments.isEmpty());

    account = QStringLiteral("user-1");
    flow.resumeAfterLogin(); // a sign-in sheet opened for another reason
    EXPECT_TRUE(engine.syncNowArguments.isEmpty());
    EXPECT_EQ(triggered, 1) << "an ordinary sync request instead";
}

TEST_F(ManualSyncFlowTest, CancelClosesTheSheetButLeavesARunningRound)
{
    account.reset();
    flow.startManualSync();
    flow.cancel();
    EXPECT_EQ(flow.sheet(), ManualSyncFlow::Sheet::None);
    EXPECT_FALSE(flow.resumesManualSyncAfterLogin());

    account = QStringLiteral("user-1");
    flow.startManualSync();
    // No sheet is open and the round has already reached the engine, so cancel leaves the gate
    // running.
    flow.cancel();
    EXPECT_TRUE(gate.isRunning());
    engine.endRounds(QStringLiteral("server"));
    EXPECT_EQ(problems.size(), 1) << "its finish still runs";
}

TEST_F(ManualSyncFlowTest, MaintenanceThatStillHoldsIsRecordedAndReported)
{
    maintenance.active = true;
    // The flow sees active at the request, and activeAfterRefresh once the held fetch is resumed.
    maintenance.activeAfterRefresh = true;
    flow.startManualSync();
    EXPECT_EQ(flow.buttonState(), State::Checking);
    EXPECT_TRUE(engine.syncNowArguments.isEmpty());

    maintenance.fetches.resumeAll();
    EXPECT_EQ(engine.lastErrorCode(), QStringLiteral("maintenance_mode"));
    EXPECT_FALSE(gate.isRunning());
    EXPECT_EQ(problems, QStringList{"problem maintenance_mode"});
    EXPECT_TRUE(engine.syncNowArguments.isEmpty());
}

TEST_F(ManualSyncFlowTest, MaintenanceEndedMeanwhileGoesOnToSyncUnderOneRunningGate)
{
    maintenance.active = true;
    maintenance.activeAfterRefresh = false;
    flow.startManualSync();
    const QUuid first = gate.currentID();

    QSignalSpy running(&gate, &SyncRequestGate::isRunningChanged);
    maintenance.fetches.resumeAll();
    EXPECT_EQ(engine.syncNowArguments.size(), 1);
    EXPECT_TRUE(gate.isRunning());
    EXPECT_NE(gate.currentID(), first);

    // If the finish of the checking request ran as well, problems and didSync would each show 2.
    engine.endRounds(QStringLiteral("server"));
    EXPECT_EQ(problems.size(), 1) << "only the second request's finish reports";
    EXPECT_EQ(didSync, 1);
}

TEST_F(ManualSyncFlowTest, ButtonStateFollowsItsSourcesFirstMatchFirst)
{
    // The five notifications are Idle to Syncing, to Retry, to SignIn, back to Retry when the
    // account returns with the error still recorded, and to Idle once the error is cleared.
    QSignalSpy changed(&flow, &ManualSyncFlow::buttonStateChanged);
    engine.setSyncing(true); // an automatic round
    EXPECT_EQ(flow.buttonState(), State::Syncing);
    engine.endRounds(QStringLiteral("server"));
    EXPECT_EQ(flow.buttonState(), State::Retry);
    account.reset();
    flow.accountChanged();
    EXPECT_EQ(flow.buttonState(), State::SignIn) << "sign-in before retry";
    account = QStringLiteral("user-1");
    flow.accountChanged();
    engine.setLastErrorCode(std::nullopt);
    EXPECT_EQ(flow.buttonState(), State::Idle);
    EXPECT_EQ(changed.count(), 5);
    flow.accountChanged();
    EXPECT_EQ(changed.count(), 5) << "no change, no notification";
}
