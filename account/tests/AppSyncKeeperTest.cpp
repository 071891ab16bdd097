/*
 * Checks when the keeper asks for realtime to start or stop, and what it logs. Stubs supply the
 * engine, maintenance and user, and two callbacks record the commands. Engine changes reach the
 * keeper by themselves, while maintenance and account changes need inputsChanged; either way a
 * test lets the event loop run before it looks at the result.
 */
#include "AppSyncKeeper.h"
#include "AccountFixture.h"
#include "MaintenanceReporting.h"
#include "StubSyncEngine.h"

#include <QCoreApplication>

using namespace pinora;
using namespace pinora::testing;

namespace {

using StubEngine = pinora::testing::StubSyncEngine;

// Neither way of setting `active` tells the keeper, so a test has to call inputsChanged
// afterwards.
class StubMaintenance final : public MaintenanceReporting {
public:
    bool isInMaintenance() const override { return active; }
    void reportMaintenance(const std::optional<QDateTime>&) override { active = true; }
    bool active = false;
};

class Keeper : public ::testing::Test {
protected:
    QStringList realtimeLines() const
    {
        // Other messages may be captured as well, so only the keeper's realtime lines are counted.
        return log.lines().filter(QStringLiteral("app-level realtime"));
    }
    // Runs the evaluation that a change has queued; without it a test would still see the commands
    // from before the change.
    void settle() { QCoreApplication::processEvents(); }

    // Declared first, so it is already capturing when the keeper is built and still is when the
    // keeper is destroyed. The keeper comes last because it is given the members above it.
    LogCapture log;
    StubEngine engine;
    StubMaintenance maintenance;
    std::optional<QString> user = QStringLiteral("user-1");
    QStringList commands;
    AppSyncKeeper keeper{{engine, maintenance, [this] { return user; },
                          [this] { commands << QStringLiteral("start"); },
                          [this] { commands << QStringLiteral("stop"); }}};
};

const QString starting = QStringLiteral("app-level realtime: conditions met, starting");
const QString stopping = QStringLiteral("app-level realtime: conditions not met, stopping");

} // namespace

TEST_F(Keeper, RealtimeIsWantedOnlyWhenAllFourInputsAllowIt)
{
    // The first row allows realtime, the next four each spoil one input, and the last spoils all
    // four. An input that was ignored would make its own row answer true.
    const struct {
        bool autoSync, resetting, maintenance, signedIn, wanted;
    } cases[] = {
        {true, false, false, true, true},   {false, false, false, true, false},
        {true, true, false, true, false},   {true, false, true, true, false},
        {true, false, false, false, false}, {false, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.autoSync << c.resetting << c.maintenance << c.signedIn);
        // Set as plain fields, since realtimeWanted is asked directly and works from the current
        // values, with no event loop turn needed.
        engine.autoSync = c.autoSync;
        engine.resetting = c.resetting;
        maintenance.active = c.maintenance;
        user = c.signedIn ? std::optional<QString>(QStringLiteral("u")) : std::nullopt;
        EXPECT_EQ(keeper.realtimeWanted(), c.wanted);
    }
}

TEST_F(Keeper, StartsOnceTellsTheEngineEveryTimeAndLogsOnlyChanges)
{
    // The conditions are already met here, so the silence comes from the keeper not having been
    // started.
    keeper.evaluate();
    EXPECT_TRUE(commands.isEmpty()) << "nothing before start";

    keeper.start();
    // A second start must neither repeat the command nor log another line.
    keeper.start();
    EXPECT_EQ(commands, QStringList{QStringLiteral("start")});
    EXPECT_EQ(realtimeLines(),
              (QStringList{QStringLiteral("com.brackwell.Pinora.sync: ") + starting}));

    // Several changes in one turn of the event loop: one evaluation.
    engine.setAutoSync(false);
    engine.setAutoSync(true);
    engine.setAutoSync(false);
    // The last of the three values is false, so a single stop follows. An evaluation for each
    // change would have recorded stop, start, stop.
    settle();
    EXPECT_EQ(commands, (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));

    // A sign-out: resetting stops; the reset ends with nobody signed in, still stopped,
    // told again, but not logged again.
    engine.setAutoSync(true);
    settle();
    engine.setResetting(true);
    settle();
    // The user goes before the reset ends, so the evaluation that follows finds nobody signed in
    // and does not start realtime again.
    user.reset();
    engine.setResetting(false);
    settle();
    EXPECT_EQ(commands.last(), QStringLiteral("stop"));
    const QStringList lines = realtimeLines();
    // Start, stop, start, stop: the end of the reset evaluates to stop once more but adds no fifth
    // line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[2].endsWith(starting));
    EXPECT_TRUE(lines[3].endsWith(stopping));

    // Maintenance and the account reach the keeper through its owner.
    user = QStringLiteral("user-1");
    maintenance.active = true;
    // The flag alone raises no signal, so this call is what leads to a new evaluation.
    keeper.inputsChanged();
    settle();
    EXPECT_EQ(commands.last(), QStringLiteral("stop"));
    maintenance.active = false;
    keeper.inputsChanged();
    settle();
    EXPECT_EQ(commands.last(), QStringLiteral("start"));
}

TEST_F(Keeper, NobodySignedInAtStartStopsAndSaysSo)
{
    user.reset();
    keeper.start();
    // The first evaluation counts as a change even when the answer is no: the stop is sent and
    // logged although nothing was running.
    EXPECT_EQ(commands, QStringList{QStringLiteral("stop")});
    ASSERT_EQ(realtimeLines().size(), 1);
    EXPECT_TRUE(realtimeLines().first().endsWith(stopping));
}
