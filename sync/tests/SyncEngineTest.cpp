/*
 * Drives a sync engine over a real store on disk and a fake backend, and checks which rounds run,
 * which error code they leave and when the next one is due. A test sets the network, maintenance
 * and clock doubles, starts a round by syncNow or by moving the clock, and then reads the engine's
 * state, the scheduler's waits and the operations the transport recorded. Scheduler waits end when
 * the test advances the manual clock, so delays are compared as exact numbers without sleeping. A
 * test that needs another engine builds it with makeEngine, which also points listener at the new
 * engine's realtime double.
 */
#include "SyncEngine.h"

#include "AppConfigStore.h"
#include "AwaitTask.h"
#include "BackendFixture.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ManualSyncClock.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "StoreLease.h"
#include "SyncErrorCode.h"
#include "SyncPreferences.h"
#include "SyncProgress.h"
#include "SuspendedWaiters.h"
#include "SyncTestDoubles.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <QSignalSpy>
#include <QTest>

using namespace pinora;
using namespace pinora::testing;

namespace {

// The engine is told that it is this moment, so a recorded sync time can be compared for equality.
const QDateTime now =
    QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

// Gives a void task a value, so that waiting for it can stand inside an assertion. The task is
// taken by value and lives in this coroutine's frame until it has ended.
QCoro::Task<bool> finished(QCoro::Task<void> task)
{
    co_await task;
    co_return true;
}

// A store on disk, so that the "sync" lease is real, an engine over it and the fake
// backend, with the clock, network and maintenance in the test's hands.
class Engine : public BackendFixture {
protected:
    // The order counts: the context needs the container, and makeEngine uses both the context and
    // the transport. A failed assertion here keeps the test body from running, so tests need not
    // check the engine for null.
    void SetUp() override
    {
        BackendFixture::SetUp();
        ModelConfiguration configuration;
        configuration.url = makeTempDir(QStringLiteral("store")) + QStringLiteral("/clips.store");
        auto made = ClipStore::makeContainer(configuration);
        ASSERT_TRUE(made);
        context = std::make_unique<ModelContext>(*made);
        transport = std::make_shared<InterceptingTransport>(client());
        engine = makeEngine(true);
    }

    // Maintenance goes to `reporting` when given, else to the test's double.
    std::unique_ptr<SyncEngine> makeEngine(bool enabled, MaintenanceReporting* reporting = nullptr)
    {
        // The last two parts stand in for the stored auto sync setting: the engine reads and
        // writes storedAutoSync, where a test can look at what was saved.
        SyncEngine::Parts parts{*context,
                                ImageStore(makeTempDir(QStringLiteral("blobs"))),
                                transport,
                                network,
                                reporting ? *reporting : maintenance,
                                clock,
                                progress,
                                deviceID,
                                [this] { return storedAutoSync; },
                                [this](bool on) { storedAutoSync = on; }};
        auto made = std::make_unique<SyncEngine>(std::move(parts), enabled);
        made->setNow([] { return now; });
        auto realtime = std::make_unique<FakeRealtime>();
        // The pointer is taken before ownership moves into the engine. It is valid as long as that
        // engine lives, and a later makeEngine overwrites it with the newer engine's double.
        listener = realtime.get();
        made->setRealtime(std::move(realtime));
        return made;
    }

    // The default asks for a round that runs even when auto sync is off; passing true gives one
    // that the switch may refuse.
    void syncNow(bool onlyIfAutoSync = false)
    {
        ASSERT_TRUE(await(finished(engine->syncNow(onlyIfAutoSync))));
    }
    // Lets due scheduler waits fire and waits for the round they start to end.
    void advance(double seconds)
    {
        // Moving the clock ends the waits, but the rounds they start still have requests to make.
        // Reading state before the count of running fires is back at 0 would see a half finished
        // round.
        clock->advance(seconds);
        ASSERT_TRUE(waitUntil([&] { return engine->scheduler().runningFireCount() == 0; }));
    }
    // Gives the next round something to push. The checks are EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    std::shared_ptr<Folder> dirtyFolder()
    {
        auto folder = Folder::make(QStringLiteral("Work"), 0);
        EXPECT_TRUE(context->insert(folder).ok());
        EXPECT_TRUE(context->save().ok());
        return folder;
    }
    // Nothing reaches the backend before the clock's next wait is over, and a round right
    // after; the wait's length.
    double roundAfterTheNextWait()
    {
        // The wait is read first and then walked in two steps. For a wait of 4 the clock goes to
        // 3.99, where the request count must be unchanged, and then 0.01 further, where it must
        // have grown.
        const double wait = clock->nextDue();
        const int before = backend.requests().size();
        clock->advance(wait - 0.01);
        EXPECT_EQ(backend.requests().size(), before);
        advance(0.01);
        EXPECT_GT(backend.requests().size(), before);
        return wait;
    }
    // Counts the calls of syncPage, so strictly the pages asked for: a pass that needs two pages
    // counts twice.
    int passes() const { return transport->operations.count(QStringLiteral("syncPage")); }

    FreshContainer container;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<InterceptingTransport> transport;
    FakeReachability network;
    FakeMaintenance maintenance;
    std::shared_ptr<ManualSyncClock> clock = std::make_shared<ManualSyncClock>();
    MemoryDefaultsSuite progress;
    bool storedAutoSync = true;
    FakeRealtime* listener = nullptr;
    // Declared last so that it is destroyed first, while the context, doubles and settings it was
    // built over still exist.
    std::unique_ptr<SyncEngine> engine;
};

} // namespace

// Most cases close several gates at once, and the code that comes out shows which gate was asked
// first. With maintenance on and the network off the answer is the maintenance code, so
// maintenance is decided before the network.
TEST_F(Engine, GatesDecideInTheirOrder)
{
    struct Case {
        const char* name;
        bool enabled;
        bool signedIn;
        bool inMaintenance;
        bool online;
        std::optional<QString> code;
        bool runs;
    };
    // A disabled engine leaves no code at all, even though in that case the user is signed out,
    // maintenance is on and the network is off. The other refusals each name their gate.
    const QList<Case> cases{
        {"disabled", false, false, true, false, std::nullopt, false},
        {"signed out in maintenance", true, false, true, true, SyncErrorCodes::authRequired, false},
        {"maintenance and offline", true, true, true, false, APIError::maintenanceCode, false},
        {"offline", true, true, false, false, SyncErrorCodes::offline, false},
        {"all clear", true, true, false, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // A new engine carries no code or sync time over from the previous case.
        engine = makeEngine(c.enabled);
        engine->setCurrentUserIDProvider([signedIn = c.signedIn]() -> std::optional<QString> {
            return signedIn ? std::optional(QStringLiteral("alice")) : std::nullopt;
        });
        maintenance.inMaintenance = c.inMaintenance;
        network.online = c.online;
        // Emptied after the user provider is set, so that only what syncNow itself asks for is
        // counted.
        transport->operations.clear();
        syncNow();
        EXPECT_EQ(engine->lastErrorCode(), c.code) << c.name;
        EXPECT_EQ(!transport->operations.isEmpty(), c.runs) << c.name;
        EXPECT_EQ(engine->lastSyncedAt().has_value(), c.runs) << c.name;
    }
}

TEST_F(Engine, AnotherAccountsDataIsResetBeforeTheRoundIsDecided)
{
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(QStringLiteral("bob")).ok());
    network.online = false;
    engine->setCurrentUserIDProvider([] { return std::optional(QStringLiteral("alice")); });
    transport->operations.clear();
    // The account switch resets the data and adopts it; then the offline gate refuses.
    syncNow();
    // The two results belong together: the round was refused for the network, yet the owner is no
    // longer bob. If the offline gate had kept the account switch from happening, bob's data would
    // still be here under alice's session.
    EXPECT_EQ(engine->lastErrorCode(), SyncErrorCodes::offline);
    EXPECT_EQ(*SyncPreferences::readLocalDataOwner(), QStringLiteral("alice"));
}

// The first pass collects three requests, which together give a second pass; that one collects one
// more, which gives a third; the third collects none. So four extra requests end in three passes,
// all within the first call of syncNow.
TEST_F(Engine, RequestsDuringARoundGiveOneRerunAndALateOneIsNotLost)
{
    int begun = 0;
    std::vector<QCoro::Task<bool>> joined;
    SyncPass::Hooks hooks;
    hooks.passBegins = [&] {
        ++begun;
        // Three requests while the first pass runs; one more while the rerun runs.
        const int requests = begun == 1 ? 3 : begun == 2 ? 1 : 0;
        // Each task starts at once and is kept rather than awaited. Awaiting it in the hook would
        // hold up the very pass it is waiting for.
        for (int i = 0; i < requests; ++i)
            joined.push_back(finished(engine->syncNow(false)));
    };
    engine->setPassHooks(hooks);
    EXPECT_TRUE(await(finished(engine->syncNow(false))));
    EXPECT_EQ(begun, 3);
    ASSERT_EQ(joined.size(), 4);
    // Callers that joined a running round must be released too. The time limit turns a forgotten
    // caller into a failure instead of a hang.
    for (auto& caller : joined)
        EXPECT_TRUE(await(std::move(caller), 1000));
    EXPECT_FALSE(engine->isSyncing());
}

// A request made during the first pass would normally give a second one. Here the pass either
// meets maintenance or has a sign-out begin under it, and in both turns the count must stay at 1
// while the joined caller still ends.
TEST_F(Engine, NoRerunAfterMaintenanceOrWhileAResetRuns)
{
    for (const bool maintenanceEnds : {true, false}) {
        int begun = 0;
        std::vector<QCoro::Task<bool>> joined;
        SyncPass::Hooks hooks;
        hooks.passBegins = [&] {
            if (++begun != 1)
                return;
            joined.push_back(finished(engine->syncNow(false)));
            if (maintenanceEnds)
                backend.setMaintenance(true);
            else
                ASSERT_TRUE(await(engine->beginSignOut(QStringLiteral("alice"))));
        };
        engine->setPassHooks(hooks);
        const std::optional<QDateTime> before = engine->lastSyncedAt();
        EXPECT_TRUE(await(finished(engine->syncNow(false))));
        EXPECT_EQ(begun, 1);
        ASSERT_EQ(joined.size(), 1u);
        EXPECT_TRUE(await(std::move(joined.front()), 1000));
        // A clean pass during a reset leaves the time of the last sync alone.
        EXPECT_EQ(engine->lastSyncedAt(), before);
        // Both endings are undone whichever was used, because the next turn runs on the same
        // engine and backend and must find them open.
        backend.setMaintenance(false);
        maintenance.inMaintenance = false;
        await(engine->cancelSignOut(QStringLiteral("alice")));
    }
}

// The first round and eleven retries all fail. Before each retry exactly one wait may be pending,
// its length is noted, and the clock is moved by just that length.
TEST_F(Engine, FailedRoundsRetryAfterGrowingDelaysWithTheirFixedFactor)
{
    clock->jitterFactor = 1.2;
    Fault broken = Fault::answer("GET", QStringLiteral("/v1/sync"), 500, errorEnvelope("boom"));
    // A fault answers one request by default; -1 keeps it in place for every round of this test.
    broken.times = -1;
    backend.injectFault(broken);
    syncNow();
    EXPECT_EQ(engine->lastErrorCode(), QStringLiteral("boom"));
    QList<double> delays;
    for (int attempt = 1; attempt <= 11; ++attempt) {
        ASSERT_EQ(clock->pendingCount(), 1) << attempt;
        delays.append(clock->nextDue());
        advance(clock->nextDue());
    }
    // Divided by the factor 1.2 these are 2, 4, 8 and so on up to 256, and then 300. The ninth
    // would be 512, is held at 300 and so comes out as 360, which means the factor applies after
    // the ceiling and a wait can exceed 300.
    const QList<double> expected{2.4, 4.8, 9.6, 19.2, 38.4, 76.8, 153.6, 307.2, 360, 360, 360};
    ASSERT_EQ(delays.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(delays.at(i), expected.at(i), 1e-6) << i;
    // The attempt number stops growing; the retries do not stop.
    EXPECT_EQ(engine->scheduler().retryAttempt(), 9);
    EXPECT_EQ(clock->pendingCount(), 1);
}

TEST_F(Engine, ACleanPassClearsTheCodeAndRecordsTheTime)
{
    SyncProgress::setLastSuccessfulSyncDate(progress, now);
    // This fault is used up by the first round, so the second one gets the backend's real answer.
    backend.injectFault(Fault::answer("GET", QStringLiteral("/v1/sync"), 500, errorEnvelope("x")));
    syncNow();
    EXPECT_EQ(engine->lastErrorCode(), QStringLiteral("x"));
    // The date written to the progress store above does not show up here: the engine's own value
    // stays empty until one of its passes succeeds.
    EXPECT_FALSE(engine->lastSyncedAt());
    // Created after the failed round, so it counts just the one change from "x" to no code.
    QSignalSpy codeChanges(engine.get(), &SyncEngineState::lastErrorCodeChanged);
    syncNow();
    EXPECT_FALSE(engine->lastErrorCode());
    EXPECT_EQ(engine->lastSyncedAt(), now);
    EXPECT_EQ(codeChanges.count(), 1);
    // Success ends the streak and takes back the retry that the failed round had put on the clock.
    EXPECT_EQ(engine->scheduler().retryAttempt(), 0);
    EXPECT_EQ(clock->pendingCount(), 0);
}

// The test itself holds the lease the round needs, so the round gives up after the shortened
// timeout of 50 ms. No operation was recorded, which shows that the lease is taken before the
// backend is asked for anything.
TEST_F(Engine, ALeaseHeldElsewhereGivesStoreBusyAndARetry)
{
    auto held = StoreLease::acquire(context->configuration(), StoreLease::syncPurpose);
    // Two questions: whether the attempt went without an error, and whether it actually yielded a
    // lease.
    ASSERT_TRUE(held && *held);
    engine->setLeaseTimeout(std::chrono::milliseconds(50));
    syncNow();
    EXPECT_EQ(engine->lastErrorCode(), SyncErrorCodes::storeBusy);
    EXPECT_EQ(engine->scheduler().retryAttempt(), 1);
    EXPECT_TRUE(transport->operations.isEmpty());
}

TEST_F(Engine, CancellingTheFiresEndsAWaitingRoundWithoutACode)
{
    auto held = StoreLease::acquire(context->configuration(), StoreLease::syncPurpose);
    ASSERT_TRUE(held && *held);
    engine->requestSync(1);
    // The clock is moved directly instead of through advance, because advance waits for the fire
    // to end and this round is stuck behind the held lease.
    clock->advance(1);
    ASSERT_TRUE(engine->isSyncing());
    engine->scheduler().cancelAll();
    ASSERT_TRUE(waitUntil([&] { return !engine->isSyncing(); }));
    // A cancelled round is not a failure: it leaves no code and schedules no retry.
    EXPECT_FALSE(engine->lastErrorCode());
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST_F(Engine, TheNetworkComingBackForgetsTheStreakAndAsksForARoundWhenAutoSyncIsOn)
{
    engine->startNetworkMonitoring();
    // The second call must not subscribe again, or one return of the network would be handled
    // twice.
    engine->startNetworkMonitoring();
    EXPECT_EQ(network.starts, 1);
    for (const bool autoSync : {false, true}) {
        engine->setAutoSyncEnabled(autoSync);
        engine->scheduler().setRetryAttempt(4);
        // Counted after the switch was set, so that a wait begun by the switch itself is not taken
        // for one begun by the network.
        const int waits = int(clock->startedWaits().size());
        network.comeBack();
        EXPECT_EQ(engine->scheduler().retryAttempt(), 0);
        // The streak is forgotten in both turns, but only with auto sync on does the return start
        // a wait, a short one of 0.25.
        EXPECT_EQ(clock->startedWaits().size() > waits, autoSync);
        if (autoSync) {
            EXPECT_EQ(clock->startedWaits().last(), 0.25);
        }
    }
}

TEST_F(Engine, TheAutoSyncSwitch)
{
    QList<bool> told;
    engine->onAutoSyncChange = [&](bool on) { told.append(on); };
    QSignalSpy changes(engine.get(), &SyncEngineState::isAutoSyncEnabledChanged);
    // It is already on, so setting it again must neither signal nor call back.
    engine->setAutoSyncEnabled(true);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(told.isEmpty());

    engine->startRealtime();
    EXPECT_TRUE(listener->running);
    engine->requestSync(1);
    // Switching off has to save the setting, tell the callback once, stop the listener and drop
    // the wait that requestSync has just put on the clock.
    engine->setAutoSyncEnabled(false);
    EXPECT_FALSE(storedAutoSync);
    EXPECT_EQ(told, QList<bool>{false});
    EXPECT_FALSE(listener->running);
    EXPECT_EQ(clock->pendingCount(), 0);

    // Off: fires and requests only for rounds that insist.
    engine->requestSync(1);
    EXPECT_EQ(clock->pendingCount(), 0);
    syncNow(true);
    EXPECT_TRUE(transport->operations.isEmpty());
    syncNow(false);
    EXPECT_FALSE(transport->operations.isEmpty());
}

TEST_F(Engine, ADisabledEngineStaysInert)
{
    // makeEngine has replaced listener too, so the start count checked below belongs to this
    // disabled engine.
    engine = makeEngine(false);
    engine->requestSync(1);
    engine->startNetworkMonitoring();
    engine->startRealtime();
    engine->setCurrentUserIDProvider([] { return std::optional(QStringLiteral("alice")); });
    EXPECT_EQ(clock->pendingCount(), 0);
    EXPECT_EQ(network.starts, 0);
    EXPECT_EQ(listener->starts, 0);
    // Naming a user does not make a disabled engine claim the local data for that account.
    EXPECT_FALSE(*SyncPreferences::readLocalDataOwner());
}

// Being signed in and being out of maintenance are both needed before the listener starts. Once it
// runs, a further start changes nothing.
TEST_F(Engine, RealtimeStartsOnlyUnderItsGatesAndEventsFireRounds)
{
    engine->setCurrentUserIDProvider([] { return std::optional<QString>(); });
    engine->startRealtime();
    EXPECT_EQ(listener->starts, 0);
    engine->setCurrentUserIDProvider([] { return std::optional(QStringLiteral("alice")); });
    maintenance.inMaintenance = true;
    engine->startRealtime();
    EXPECT_EQ(listener->starts, 0);
    maintenance.inMaintenance = false;
    engine->startRealtime();
    engine->startRealtime();
    EXPECT_EQ(listener->starts, 1);
    listener->onEvent();
    ASSERT_TRUE(waitUntil([&] { return engine->scheduler().runningFireCount() == 0; }));
    // The clock has not moved, so the pages counted here were asked for without any scheduler
    // wait.
    EXPECT_EQ(passes(), 2);
    engine->stopRealtime();
    EXPECT_FALSE(listener->running);
}

TEST_F(Engine, AfterMaintenanceTheRoundWaitsItsDebounceAndBacksOffWhenItReturns)
{
    engine->startRealtime();
    dirtyFolder();
    backend.setMaintenance(true);
    // Maintenance is reported once, stops the listener and leaves no retry pending: the next round
    // comes from maintenanceEnded and not from the backoff.
    syncNow();
    EXPECT_EQ(engine->lastErrorCode(), APIError::maintenanceCode);
    EXPECT_EQ(maintenance.reports.size(), 1);
    EXPECT_FALSE(listener->running);
    EXPECT_EQ(clock->pendingCount(), 0);

    clock->jitterFactor = 1.0;
    QList<double> waits;
    // Each turn declares the maintenance over while the backend still refuses, so the round after
    // it fails again and the following wait doubles. With the jitter factor at 1.0 the waits are
    // exactly 1, 2, 4 and 8.
    for (int end = 0; end < 4; ++end) {
        maintenance.inMaintenance = false;
        engine->maintenanceEnded();
        ASSERT_EQ(clock->pendingCount(), 1);
        waits.append(roundAfterTheNextWait());
    }
    EXPECT_EQ(waits, (QList<double>{1, 2, 4, 8}));
}

// The program's app configuration, followed as the program does: each fetch says the
// maintenance is over while the backend still answers every round with 503. Each round
// after an end waits its debounce, longer every time, never a tight loop.
TEST_F(Engine, AfterMaintenanceTheNextRoundWaitsItsDebounceThoughTheBackendStillRefuses)
{
    SuspendedWaiters fetchGate;
    bool holding = true;
    AppConfigStore config(
        [&]() -> QCoro::Task<BackendResult<AppConfigDTO>> {
            // Holds the fetch back until the test opens the gate, so the test decides when the
            // configuration says that the maintenance is over.
            co_await fetchGate.until(holding);
            co_return AppConfigDTO{};
        },
        QVariant(QStringLiteral("120")), clock);
    // The engine reports maintenance to config, and followMaintenanceEnd gives it the way back: a
    // refusal travels one way and the end of the maintenance the other.
    engine = makeEngine(true, &config);
    engine->followMaintenanceEnd(config);
    dirtyFolder();
    backend.setMaintenance(true);
    syncNow();
    ASSERT_TRUE(config.isInMaintenance());

    clock->jitterFactor = 1.0;
    QList<double> waits;
    for (int end = 0; end < 4; ++end) {
        holding = false;
        fetchGate.resumeAll();
        ASSERT_FALSE(config.isInMaintenance());
        ASSERT_TRUE(engine->scheduler().hasPendingDebounce()) << "end " << end;
        // The gate must close before the next round runs. Otherwise the fetch that follows its 503
        // would answer at once, and config would have left maintenance before the check below.
        holding = true;
        waits.append(roundAfterTheNextWait());
        ASSERT_TRUE(config.isInMaintenance());
    }
    EXPECT_EQ(waits, (QList<double>{1, 2, 4, 8}));
    // The last fetch still waits at the gate: let it answer, so the refresh ends before the
    // engine and the store go.
    holding = false;
    fetchGate.resumeAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !config.isInMaintenance(); }));
    // config is a local of this test, while the engine is a member of the fixture that would
    // outlive it and be left with a reference to a destroyed object.
    engine.reset();
}

TEST_F(Engine, BeforeSignOutOneRoundPushesWhatItCan)
{
    auto folder = dirtyFolder();
    auto card =
        ClipCard::make(QStringLiteral("t"), QStringLiteral("hello"), ClipType::text, folder);
    ASSERT_TRUE(context->insert(card).ok());
    ASSERT_TRUE(context->save().ok());
    SyncProgress::setLastSuccessfulSyncDate(progress, now);

    network.online = false;
    // Offline the answer is 1 and nothing was sent; online it is 0 and the card has arrived. The
    // caller learns from the number whether signing out now would lose something.
    EXPECT_EQ(await(engine->pushBeforeSignOut()), std::optional<qint64>(1));
    EXPECT_TRUE(transport->operations.isEmpty());

    network.online = true;
    EXPECT_EQ(await(engine->pushBeforeSignOut()), std::optional<qint64>(0));
    EXPECT_TRUE(backend.clip(card->id().toString(QUuid::WithoutBraces)));
}
