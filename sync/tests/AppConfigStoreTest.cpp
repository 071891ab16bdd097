/*
 * Drives AppConfigStore through fetching, maintenance, polling and the check for a required
 * update. The fixture replaces the network with scripted answers and time with a manual clock, so
 * a refresh finishes inside the call that starts it unless the gate holds it, and assertions can
 * follow without an event loop. The last test puts a real client and the fake backend in place of
 * the script, and there the answers do need the event loop.
 */
#include "AppConfigStore.h"

#include "AppConfigClient.h"
#include "BackendFixture.h"
#include "ManualSyncClock.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

const QDateTime endsAt(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

AppConfigDTO config(bool maintenance, std::optional<QDateTime> end = std::nullopt,
                    QMap<QString, qint64> minimum = {})
{
    AppConfigDTO dto;
    dto.maintenance.enabled = maintenance;
    dto.maintenance.estimatedEndAt = end;
    dto.minSupportBuild = minimum;
    return dto;
}

// A store whose fetches answer from a script and can be held open by the test.
class ConfigStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<AppConfigStore>(
            [this]() -> QCoro::Task<BackendResult<AppConfigDTO>> {
                // Counted before the gate, so a fetch that is being held open already shows in the
                // count.
                ++fetches;
                co_await gate.until(holding);
                // Chosen only after the gate, so a test can still change the answer of a held
                // fetch. The last scripted answer is stored in `answer` and repeats once the list
                // is empty.
                if (!answers.isEmpty())
                    answer = answers.takeFirst();
                co_return answer;
            },
            QVariant(QStringLiteral("120")), clock);
        store->setOnMaintenanceEnded([this] { ++endedHooks; });
    }

    // Starts a refresh that runs on by itself; true once it has returned.
    std::shared_ptr<bool> startRefresh()
    {
        // Shared, because the flag must survive callers that throw the result away while the
        // coroutine still writes to it.
        auto done = std::make_shared<bool>(false);
        // The lambda takes parameters instead of captures: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension.
        [](AppConfigStore* store, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            auto refresh = store->refresh();
            co_await refresh;
            *done = true;
        }(store.get(), done);
        return done;
    }

    void release()
    {
        // Cleared before resuming, so that a follow-up fetch started by the resumed one passes the
        // gate instead of stopping at it.
        holding = false;
        gate.resumeAll();
    }

    std::shared_ptr<ManualSyncClock> clock = std::make_shared<ManualSyncClock>();
    SuspendedWaiters gate;
    bool holding = false;
    QList<BackendResult<AppConfigDTO>> answers;
    BackendResult<AppConfigDTO> answer = config(false);
    int fetches = 0;
    int endedHooks = 0;
    // Declared last and so destroyed first, while the gate, the answers and the counters its
    // callbacks use still exist.
    std::unique_ptr<AppConfigStore> store;
};

BackendResult<AppConfigDTO> failure()
{
    return BackendError(APIError{QStringLiteral("http_500"), 500, std::nullopt});
}

} // namespace

TEST_F(ConfigStore, RefreshesDuringAFetchJoinAndCauseExactlyOneMore)
{
    holding = true;
    auto first = startRefresh();
    auto second = startRefresh();
    auto third = startRefresh();
    auto fourth = startRefresh();
    EXPECT_EQ(fetches, 1);
    release();
    // The three calls made during the first fetch share one follow-up, so the count goes from 1 to
    // 2 and not to 4.
    EXPECT_EQ(fetches, 2);
    EXPECT_TRUE(*first && *second && *third && *fourth);

    // Nothing is in flight any more, so this call has nothing to join and fetches by itself.
    auto later = startRefresh();
    EXPECT_TRUE(*later);
    EXPECT_EQ(fetches, 3);
}

TEST_F(ConfigStore, MaintenanceStartsOnePollAndItsEndRunsTheHookOnce)
{
    QSignalSpy maintenance(store.get(), &AppConfigStore::isInMaintenanceChanged);
    answers = {config(true, endsAt), config(true, endsAt)};
    startRefresh();
    EXPECT_TRUE(store->isInMaintenance());
    EXPECT_EQ(store->maintenanceEndsAt(), endsAt);
    EXPECT_TRUE(store->isPolling());
    startRefresh();
    // The second answer confirms maintenance that is already known: it must neither start a second
    // wait nor emit the signal again.
    EXPECT_EQ(clock->pendingCount(), 1);
    EXPECT_EQ(maintenance.size(), 1);

    // This answer still carries an end date although maintenance is off; the store must drop the
    // date all the same.
    answers = {config(false, endsAt)};
    // The poll is due 60 seconds after maintenance began: at 59 the count is still 2, one second
    // later it is 3.
    clock->advance(59);
    EXPECT_EQ(fetches, 2);
    clock->advance(1);
    EXPECT_EQ(fetches, 3);
    EXPECT_FALSE(store->isInMaintenance());
    EXPECT_FALSE(store->maintenanceEndsAt());
    EXPECT_FALSE(store->isPolling());
    EXPECT_EQ(endedHooks, 1);
    // Ten more poll intervals pass; a poll that had survived the end would raise the count.
    clock->advance(600);
    EXPECT_EQ(fetches, 3);
}

TEST_F(ConfigStore, AFailingFetchKeepsEverythingAndThePollGoesOn)
{
    // The store was built with build 120, so a minimum of 121 requires an update.
    answers = {config(true, endsAt, {{QStringLiteral("ios"), 121}})};
    startRefresh();
    ASSERT_TRUE(store->isInMaintenance());
    ASSERT_TRUE(store->isUpdateRequired());
    answers = {failure(), failure()};
    answer = failure();
    clock->advance(60);
    clock->advance(60);
    // One successful fetch and two failed polls. The second poll shows that a failure doesn't stop
    // the polling.
    EXPECT_EQ(fetches, 3);
    EXPECT_TRUE(store->isInMaintenance());
    EXPECT_EQ(store->maintenanceEndsAt(), endsAt);
    EXPECT_TRUE(store->isUpdateRequired());
    EXPECT_TRUE(store->isPolling());
    EXPECT_EQ(endedHooks, 0);
}

TEST_F(ConfigStore, AReportEntersMaintenanceAtOnceAndRefetches)
{
    // The report triggers a fetch, which has to confirm maintenance here; config(false) would end
    // it again at once.
    answer = config(true);
    store->reportMaintenance(std::nullopt);
    EXPECT_TRUE(store->isInMaintenance());
    EXPECT_TRUE(store->isPolling());
    EXPECT_EQ(fetches, 1);

    // Already in maintenance: a report only moves the end.
    store->reportMaintenance(endsAt);
    EXPECT_EQ(store->maintenanceEndsAt(), endsAt);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(clock->pendingCount(), 1);
}

TEST_F(ConfigStore, AReportWithoutADateKeepsTheEndAlreadyKnown)
{
    // Holds the fetch that the report triggers, so its answer can be set after the report.
    holding = true;
    store->reportMaintenance(endsAt);
    answer = config(false);
    // Out of maintenance again only through a fetched configuration, never a report.
    release();
    EXPECT_FALSE(store->isInMaintenance());
    EXPECT_EQ(endedHooks, 1);

    holding = true;
    // The end known earlier was cleared on leaving maintenance, so this report starts without one.
    store->reportMaintenance(std::nullopt);
    EXPECT_FALSE(store->maintenanceEndsAt());
    store->reportMaintenance(endsAt);
    // Within the same maintenance, a missing date must not erase the one just reported.
    store->reportMaintenance(std::nullopt);
    EXPECT_EQ(store->maintenanceEndsAt(), endsAt);
    release();
}

TEST(AppConfigStoreBuild, BuildNumbersAndRequiredUpdates)
{
    struct BuildCase {
        QVariant value;
        std::optional<qint64> build;
    };
    // Only text counts, so the integer 120 gives no build. Surrounding whitespace and one sign are
    // accepted, and the twenty-digit number is refused because it doesn't fit into 64 bits.
    const BuildCase builds[] = {
        {QStringLiteral(" 120\n"), 120},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("-3"), -3},
        {QStringLiteral("1.2.0"), std::nullopt},
        {QStringLiteral("120a"), std::nullopt},
        {QStringLiteral("0x10"), std::nullopt},
        {QStringLiteral("1 2"), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
        {QVariant(120), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& c : builds)
        EXPECT_EQ(AppConfigStore::buildNumber(c.value), c.build)
            << c.value.toString().toStdString();

    struct UpdateCase {
        QMap<QString, qint64> minimum;
        std::optional<qint64> build;
        bool required;
    };
    const QString ios = AppConfigDTO::platformKey;
    // An update is required only when the minimum is above the build: 121 against 120 is, 120
    // against 120 isn't. A minimum of -5 is above build -10 and still requires nothing, so zero
    // and negative minimums have no effect, and neither has an unknown build.
    const UpdateCase updates[] = {
        {{{ios, 121}}, 120, true},
        {{{ios, 120}}, 120, false},
        {{{ios, 0}}, 120, false},
        {{{ios, -5}}, -10, false},
        {{{QStringLiteral("android"), 999}}, 120, false},
        {{}, 120, false},
        {{{ios, 121}}, std::nullopt, false},
    };
    for (const auto& c : updates)
        EXPECT_EQ(
            AppConfigStore::isUpdateRequiredFor(config(false, std::nullopt, c.minimum), c.build),
            c.required);
}

namespace {

class ConfigStoreOverHttp : public BackendFixture {};

} // namespace

TEST_F(ConfigStoreOverHttp, FollowsTheBackendInAndOutOfMaintenance)
{
    const AppConfigClient client(backend.baseURL(), session);
    auto clock = std::make_shared<ManualSyncClock>();
    AppConfigStore store([client] { return client.fetch(); }, QVariant(QStringLiteral("120")),
                         clock);
    int ended = 0;
    store.setOnMaintenanceEnded([&] { ++ended; });

    backend.setMaintenance(true, endsAt);
    backend.setMinSupportBuild(AppConfigDTO::platformKey, 200);
    auto refreshed = [](AppConfigStore& store) -> QCoro::Task<bool> {
        auto refresh = store.refresh();
        co_await refresh;
        co_return true;
    };
    ASSERT_TRUE(run(refreshed(store)));
    EXPECT_TRUE(store.isInMaintenance());
    EXPECT_EQ(store.maintenanceEndsAt(), endsAt);
    EXPECT_TRUE(store.isUpdateRequired());
    EXPECT_TRUE(store.isPolling());

    backend.setMaintenance(false);
    clock->advance(AppConfigStore::pollInterval);
    // The clock starts the poll at once, but its answer comes over HTTP, so the event loop has to
    // run in real time until it arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.isInMaintenance(); }, 10000));
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(store.isPolling());
}
