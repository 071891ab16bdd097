/*
 * Checks how the button's model turns the flow's state, the last error and the time of the last
 * success into a label, a badge, a value and the details. The fixture gives the model a wall clock
 * that stands still until a test moves it, so a success can be given any age. Changes enter
 * through the engine, the account or the button itself and are read back from the model at once.
 * One test lets real time pass until the success mark goes.
 */
#include "ManualSyncFlow.h"
#include "SyncRequestGate.h"
#include "SyncStatusButtonModel.h"

#include "L10n.h"
#include "support/FakeSync.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Badge = SyncStatusButtonModel::Badge;

namespace {

class SyncStatusButtonTest : public ::testing::Test, protected FakeSyncFlow {
protected:
    SyncStatusButtonTest()
    {
        // Set before the flow, so the model already uses this clock when it first looks at the
        // flow's state. The lambda reads wallNow at each call, so a test can move the time later.
        button.setWallClock([this] { return wallNow; });
        button.setFlow(&flow);
    }

    void succeedAt(const QDateTime& end)
    {
        // An error left from an earlier round would keep the flow in Retry, so it is cleared
        // before the success is stamped.
        engine.setLastErrorCode(std::nullopt);
        engine.setLastSyncedAt(end);
    }

    QDateTime wallNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    // A member of the derived class, so it is destroyed before the flow it was given, which lives
    // in the base.
    SyncStatusButtonModel button;
};

} // namespace

TEST_F(SyncStatusButtonTest, LabelBadgeAndValueFollowTheFlow)
{
    const auto t = [](const char* key) { return l10n::text(QString::fromLatin1(key)); };
    EXPECT_EQ(button.label(), t("a11y.sync"));
    EXPECT_EQ(button.badge(), Badge::None);
    EXPECT_TRUE(button.enabled());

    engine.setSyncing(true); // an automatic round
    EXPECT_EQ(button.label(), t("sync.status.syncing"));
    EXPECT_TRUE(button.busy());
    EXPECT_FALSE(button.enabled());
    EXPECT_EQ(button.value(), QString());

    engine.endRounds(QStringLiteral("server"));
    EXPECT_EQ(button.label(), t("a11y.sync.retry"));
    EXPECT_EQ(button.badge(), Badge::Error);
    EXPECT_EQ(button.value(), t("sync.status.failed"));
    EXPECT_EQ(button.hint(), t("sync.status.detailsHint"));
    EXPECT_TRUE(button.tooltip().startsWith(button.label() + '\n'));

    maintenance.active = true;
    maintenance.activeAfterRefresh = true;
    // Active maintenance holds the request in Checking until the fetch is resumed, so the button
    // is busy although the engine runs no round.
    button.click(); // a manual request outside a round: checking
    EXPECT_EQ(button.label(), t("sync.status.checking"));
    EXPECT_TRUE(button.busy());
    EXPECT_EQ(button.badge(), Badge::None) << "no badge while busy";
    // The check ends with an error recorded, yet the label below asks for sign-in, which goes
    // before retry.
    maintenance.fetches.resumeAll();

    account.reset();
    flow.accountChanged();
    EXPECT_EQ(button.label(), t("a11y.sync.login"));

    engine.setResetting(true);
    EXPECT_FALSE(button.enabled());
}

TEST_F(SyncStatusButtonTest, TheSuccessMarkLastsFiveSecondsFromTheRecordedEnd)
{
    struct Case {
        const char* name;
        qint64 endOffsetMs; // the recorded end, relative to now
        bool marked;
        int maxRemainingMs;
    };
    // The time left is 5000 ms less the age of the success: an age of 1000 leaves 4000, and an age
    // of exactly 5000 leaves no mark. An end in the future counts as age 0, so the hour ahead
    // gives 5000 ms and not an hour more.
    const QList<Case> cases{
        {"just ended", 0, true, 5000},
        {"ended 1 s ago", -1000, true, 4000},
        {"ended 5 s ago", -5000, false, 0},
        {"ended 7 s ago", -7000, false, 0},
        {"stamped an hour ahead (clock set back)", 3600 * 1000, true, 5000},
    };
    for (const Case& c : cases) {
        succeedAt(wallNow.addMSecs(c.endOffsetMs));
        EXPECT_EQ(button.hasRecentSuccess(), c.marked) << c.name;
        EXPECT_EQ(button.badge(), c.marked ? Badge::Success : Badge::None) << c.name;
        const std::optional<int> remaining = button.successMarkRemainingMilliseconds();
        EXPECT_EQ(remaining.has_value(), c.marked) << c.name << ": no sleep without a mark";
        if (remaining) {
            EXPECT_LE(*remaining, c.maxRemainingMs) << c.name;
            // Some real time passes between the success and this reading, so there is a margin:
            // the second row accepts 3501 to 4000.
            EXPECT_GT(*remaining, c.maxRemainingMs - 500) << c.name;
        }
        engine.setLastSyncedAt(std::nullopt);
        EXPECT_FALSE(button.hasRecentSuccess()) << c.name;
    }
}

TEST_F(SyncStatusButtonTest, ALaterSuccessExtendsTheMark)
{
    succeedAt(wallNow);
    wallNow = wallNow.addSecs(3);
    // Three seconds later by the wall clock, this end is again "just now", so the mark starts over
    // with the full 5000 ms.
    succeedAt(wallNow);
    ASSERT_TRUE(button.successMarkRemainingMilliseconds());
    EXPECT_GT(*button.successMarkRemainingMilliseconds(), 4500);
}

TEST_F(SyncStatusButtonTest, TheMarkGoesAwayOnItsOwnAndNotWhileSignedOut)
{
    QSignalSpy changed(&button, &SyncStatusButtonModel::changed);
    // An age of 4950 ms leaves 50 ms of the mark, well within the wait of 2000 ms below.
    succeedAt(wallNow.addMSecs(-4950));
    EXPECT_EQ(button.value(), l10n::text(QStringLiteral("sync.status.upToDate")));
    // wallNow does not move here, yet the mark goes: once a success is recorded, its remaining
    // time runs down without the wall clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button.hasRecentSuccess(); }, 2000));
    EXPECT_EQ(button.badge(), Badge::None);
    EXPECT_EQ(button.value(), QString());

    account.reset();
    flow.accountChanged();
    succeedAt(wallNow);
    EXPECT_EQ(button.badge(), Badge::None) << "no success mark while signed out";
}

TEST_F(SyncStatusButtonTest, DetailsOpenOnlyWithAnIssueAndRetryClosesThemFirst)
{
    button.openDetails();
    EXPECT_FALSE(button.showSyncDetails());

    engine.endRounds(QStringLiteral("server"));
    button.openDetails();
    EXPECT_TRUE(button.showSyncDetails());
    EXPECT_TRUE(button.detailsShowsIssue());
    EXPECT_EQ(button.detailsMessage(), QStringLiteral("issue server"));
    EXPECT_TRUE(button.detailsCode().contains(QStringLiteral("server")));
    EXPECT_EQ(button.detailsTitle(), l10n::text(QStringLiteral("sync.status.failed")));

    bool closedBeforeSync = false;
    // Looks at the details at the moment the engine starts syncing, inside retryFromDetails. Were
    // they still open then, the flag would stay false, even if they closed right afterwards.
    QObject::connect(&engine, &SyncEngineState::isSyncingChanged, &button,
                     [&] { closedBeforeSync = !button.showSyncDetails(); });
    button.retryFromDetails();
    EXPECT_TRUE(closedBeforeSync);
    EXPECT_EQ(engine.syncNowArguments.size(), 1);
    // The title keeps following the state after the details are closed: syncing during the round,
    // up to date once it ends without an error.
    EXPECT_EQ(button.detailsTitle(), l10n::text(QStringLiteral("sync.status.syncing")));
    EXPECT_FALSE(button.detailsShowsIssue()) << "no message or code while a round runs";
    engine.endRounds();
    EXPECT_EQ(button.detailsTitle(), l10n::text(QStringLiteral("sync.status.upToDate")));
}
