#include "AppScenes.h"

#include "AppGroup.h"
#include "ClipStore.h"
#include "CrashReporting.h"
#include "LogCapture.h"
#include "MemoryTelemetryReporter.h"
#include "ShareExports.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace pinora;

namespace {

class AppScenesTest : public ::testing::Test {
protected:
    AppScenesTest()
    {
        Telemetry::setReporter(&reporter);
        QDir().mkpath(ShareExports::root());
    }
    ~AppScenesTest() override { Telemetry::setReporter(nullptr); }

    std::unique_ptr<AppScenes> start(bool testHost)
    {
        AppScenes::Options options;
        options.testHost = testHost;
        options.maintenanceTiming.startDelay = std::chrono::hours(1);
        return std::make_unique<AppScenes>(options);
    }

    pinora::testing::FreshContainer container;
    MemoryTelemetryReporter reporter;
};

} // namespace

TEST_F(AppScenesTest, StartUpOrder)
{
    auto scenes = start(false);
    EXPECT_EQ(scenes->stepsRun(),
              QStringList({"testHost", "launchQueue", "hiddenSmartFolders", "identity", "telemetry",
                           "authStore", "shareExports", "actions", "shortcuts", "updater",
                           "storeLaunch", "storeOpen", "updaterStart", "activationObserver"}));
    ASSERT_TRUE(scenes->launch()->isOpen());
    EXPECT_EQ(scenes->services()->stepsRun(), AppServices::plan(false));
    EXPECT_TRUE(pinora::testing::waitUntil([] { return !QFileInfo::exists(ShareExports::root()); }))
        << "share exports were not emptied";
}

// A test host still opens its store and builds its services, but leaves the share
// exports, the updater and every outside reporter alone.
TEST_F(AppScenesTest, TestHostSkipsTheOutsideWorld)
{
    auto scenes = start(true);
    EXPECT_FALSE(scenes->stepsRun().contains("shareExports"));
    EXPECT_FALSE(scenes->stepsRun().contains("updaterStart"));
    EXPECT_TRUE(scenes->stepsRun().contains("activationObserver"));
    EXPECT_TRUE(reporter.calls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(ShareExports::root()));
    ASSERT_TRUE(scenes->launch()->isOpen());
    EXPECT_EQ(scenes->services()->stepsRun(), AppServices::plan(true));
}

TEST_F(AppScenesTest, TheEnvironmentVariableNamesATestHostWhateverItsValue)
{
    // Read once per process: this program was not started with it.
    EXPECT_FALSE(AppScenes::isTestHost());
    EXPECT_STREQ(AppScenes::testHostVariable, "PINORA_TEST_HOST");
}

TEST_F(AppScenesTest, AStoreThatFailsAtLaunchIsReportedOnceAndRetriedSilently)
{
    const ModelConfiguration configuration = ClipStore::configuration(AppGroup::identifier);
    ASSERT_TRUE(QDir().mkpath(configuration.url));
    pinora::testing::LogCapture log;
    auto scenes = start(false);
    EXPECT_FALSE(scenes->launch()->isOpen());
    EXPECT_EQ(scenes->services(), nullptr);
    ASSERT_EQ(reporter.records.size(), 1);
    EXPECT_EQ(reporter.records.first().userInfo.value("context").toString(), "clip_store.open");

    scenes->retryStoreOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scenes->launch()->isOpening(); }, 30'000));
    EXPECT_EQ(reporter.records.size(), 1);
    EXPECT_EQ(scenes->launch()->failedUserAttempts(), 0);
    EXPECT_EQ(log.lines("store").size(), 2);

    ASSERT_TRUE(QDir(configuration.url).removeRecursively());
    scenes->retryStoreOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scenes->launch()->isOpening(); }, 30'000));
    EXPECT_TRUE(scenes->launch()->isOpen());
    EXPECT_EQ(log.lines("store").last(), "store opened on retry (automatic)");
}

TEST_F(AppScenesTest, IncomingLinksGoThroughTheOneHandler)
{
    auto scenes = start(false);
    pinora::testing::LogCapture log;
    EXPECT_EQ(scenes->handleIncomingURL(QStringLiteral("pinora://auth/apple")),
              IncomingLinks::Outcome::ignoredAuthCallback);
    EXPECT_EQ(scenes->handleIncomingURL(QStringLiteral("pinora://copy?id=X")),
              IncomingLinks::Outcome::skipped);
    EXPECT_EQ(log.lines("deeplink").size(), 1);
}
