#include "AppScenes.h"

#include "AppGroup.h"
#include "AutoPaste.h"
#include "ClipStore.h"
#include "CrashReporting.h"
#include "DefaultsSuite.h"
#include "DefaultsSuites.h"
#include "LaunchQueue.h"
#include "LogCapture.h"
#include "MemoryAutoPaste.h"
#include "MemoryKeyboard.h"
#include "MemoryPasteboard.h"
#include "MemoryTelemetryReporter.h"
#include "MenuBarController.h"
#include "ShareExports.h"
#include "SmartFolderVisibility.h"
#include "SyncPreferences.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <cstdio>

using namespace pinora;

namespace {

// The desktop of a started program, in memory: a keyboard that takes hot keys, a
// clipboard and a window in front.
struct MemoryDesktop {
    MemoryDesktop() { keyboard.setLayouts({MemoryKeyboard::usLayout()}); }
    AppServices::Desktop parts() { return {&keyboard, &pasteboard, &platform, &autoPaste}; }

    MemoryKeyboard keyboard;
    MemoryPasteboard pasteboard;
    MemoryAutoPaste platform;
    AutoPaste autoPaste{platform, DefaultsSuites::standard()};
};

// The program's own start-up over that desktop, with no update feed to reach.
std::unique_ptr<AppScenes> startProgram(MemoryDesktop& desktop, bool testHost = false)
{
    AppScenes::Options options;
    options.testHost = testHost;
    options.maintenanceTiming.startDelay = std::chrono::hours(1);
    options.desktop = desktop.parts();
    options.updater = UpdateChecker::Options{};
    return std::make_unique<AppScenes>(options);
}

// Children count what failed, print it, and exit with the count.
struct ChildChecks {
    void operator()(bool ok, const char* what)
    {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failures;
        }
    }
    int result() const
    {
        std::fflush(stdout);
        return failures;
    }
    int failures = 0;
};

bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30'000);
}

// Child: a start whose store opens at launch, in a process whose launch has not ended yet.
int menuBarBeforeUpdater(const QStringList&)
{
    ChildChecks check;
    MemoryDesktop desktop;
    auto scenes = startProgram(desktop);
    check(!AppLaunch::queue().isDrained(), "the launch has not ended before the event loop");
    check(scenes->services() != nullptr, "the store opened at launch");
    if (!scenes->services())
        return check.result();
    MenuBarController& menuBar = scenes->services()->menuBar();
    check(!menuBar.isInstalled(), "the menu bar waits for the end of the launch");
    check(!scenes->updater().isStarted(), "the updater waits for the end of the launch");
    std::optional<bool> installedWhenUpdaterStarted;
    QObject::connect(&scenes->updater(), &UpdateChecker::isStartedChanged, [&] {
        installedWhenUpdaterStarted = menuBar.isInstalled();
    });
    check(waitFor([&] { return scenes->updater().isStarted(); }), "the updater started");
    check(installedWhenUpdaterStarted == true, "the menu bar was installed before the updater");
    check(desktop.keyboard.registered().has_value(), "the install registered the hot key");
    check(waitFor([&] { return menuBar.panelWindow() != nullptr; }), "the install made the panel");
    return check.result();
}
PINORA_CHILD_ROLE("menu-bar-before-updater", menuBarBeforeUpdater);

// Child: a start whose store cannot be opened until later.
int menuBarOfALateStore(const QStringList&)
{
    ChildChecks check;
    const ModelConfiguration configuration = ClipStore::configuration(AppGroup::identifier);
    check(QDir().mkpath(configuration.url), "block the store");
    MemoryDesktop desktop;
    auto scenes = startProgram(desktop);
    check(scenes->services() == nullptr, "the store did not open at launch");
    check(waitFor([&] { return scenes->updater().isStarted(); }),
          "the updater starts after launch without a store");
    check(QDir(configuration.url).removeRecursively(), "unblock the store");
    scenes->retryStoreOpen();
    check(waitFor([&] { return scenes->launch()->isOpen(); }), "the store opened on retry");
    if (!scenes->services())
        return check.result();
    check(scenes->services()->menuBar().isInstalled(), "the menu bar is installed at once");
    check(desktop.keyboard.registered().has_value(), "with its hot key");
    return check.result();
}
PINORA_CHILD_ROLE("menu-bar-of-a-late-store", menuBarOfALateStore);

// Child: whether the local-data owner is kept in memory, told by a marker that another
// process rewrote after this one set it.
int ownerCache(const QStringList&)
{
    ChildChecks check;
    const QString marker = QDir(AppGroup::containerPath().value())
                               .filePath(SyncPreferences::localDataOwnerFileName);
    const auto ownerAfterRewrite = [&](const QString& owner) {
        check(SyncPreferences::setLocalDataOwner(owner).ok(), "set the owner");
        pinora::testing::writeFile(marker, "rewritten elsewhere");
        return SyncPreferences::readLocalDataOwner().value();
    };
    MemoryDesktop desktop;
    {
        auto hosted = startProgram(desktop, true);
        check(ownerAfterRewrite(QStringLiteral("A")) == QStringLiteral("rewritten elsewhere"),
              "a test host reads the owner from the file");
    }
    auto scenes = startProgram(desktop);
    check(scenes->services() != nullptr, "the store opened");
    check(ownerAfterRewrite(QStringLiteral("B")) == QStringLiteral("B"),
          "the program keeps the owner it wrote");
    return check.result();
}
PINORA_CHILD_ROLE("owner-cache", ownerCache);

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
        // The images beside this test's store: the process-wide folder is the first test's,
        // marked as that test's store, which makes this test's missing store a lost one.
        options.images = ImageStore(container.path() + QStringLiteral("/blobs"));
        return std::make_unique<AppScenes>(options);
    }

    pinora::testing::FreshContainer container;
    MemoryTelemetryReporter reporter;
};

} // namespace

// What the start-up leaves behind, in the program's own process: the store open before the
// first window could show, the hidden smart folders' default written, the share exports
// emptied, and once the launch has ended, the tray panel installed.
TEST_F(AppScenesTest, AStartOpensTheStoreAtOnceAndSetsUpItsServices)
{
    AppGroup::defaults().remove(SmartFolderVisibility::storageKey);
    auto scenes = start(false);
    ASSERT_TRUE(scenes->launch()->isOpen());
    EXPECT_TRUE(AppGroup::defaults().string(SmartFolderVisibility::storageKey).has_value());
    ASSERT_TRUE(pinora::testing::waitUntil([] { return AppLaunch::queue().isDrained(); }));
    EXPECT_TRUE(pinora::testing::waitUntil([&] { return scenes->services()->menuBar().isInstalled(); }));
    EXPECT_TRUE(pinora::testing::waitUntil([] { return !QFileInfo::exists(ShareExports::root()); }))
        << "share exports were not emptied";
}

// A test host still opens its store and builds its services, but leaves the share
// exports, the updater, the tray panel and every outside reporter alone.
TEST_F(AppScenesTest, TestHostSkipsTheOutsideWorld)
{
    auto scenes = start(true);
    EXPECT_TRUE(reporter.calls.isEmpty());
    ASSERT_TRUE(scenes->launch()->isOpen());
    ASSERT_NE(scenes->services(), nullptr);
    ASSERT_TRUE(pinora::testing::waitUntil([] { return AppLaunch::queue().isDrained(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(scenes->services()->menuBar().isInstalled());
    EXPECT_FALSE(scenes->updater().isStarted());
    EXPECT_TRUE(QFileInfo::exists(ShareExports::root()));
}

// Child: whether this process, started with the test-host variable set to `args[0]`, is one.
int testHostOfItsEnvironment(const QStringList&)
{
    std::printf("%s\n", AppScenes::isTestHost() ? "test host" : "program");
    std::fflush(stdout);
    return 0;
}
PINORA_CHILD_ROLE("test-host-of-its-environment", testHostOfItsEnvironment);

TEST_F(AppScenesTest, TheEnvironmentVariableNamesATestHostWhateverItsValue)
{
    struct Case {
        std::optional<QByteArray> value;
        const char* is;
    };
    const Case cases[] = {{std::nullopt, "program"}, {QByteArray(), "test host"},
                          {QByteArray("0"), "test host"}, {QByteArray("1"), "test host"}};
    for (const Case& c : cases) {
        if (c.value)
            qputenv("PINORA_TEST_HOST", *c.value);
        else
            qunsetenv("PINORA_TEST_HOST");
        const auto child = pinora::testing::runChild(QStringLiteral("test-host-of-its-environment"));
        qunsetenv("PINORA_TEST_HOST");
        EXPECT_EQ(child.exitCode, 0);
        EXPECT_TRUE(child.output.contains(c.is))
            << c.value.value_or("unset").toStdString() << ": " << child.output.toStdString();
    }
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
    // The search indexer of the new services logs from its own thread, in its own time.
    EXPECT_TRUE(log.lines("store").contains("store opened on retry (automatic)"));
}

// The graph builds the menu bar and queues its installation when the store opens; the
// updater, queued after it, starts only once the tray panel, the hot key and the main
// menu's folder list are in place.
TEST_F(AppScenesTest, TheMenuBarIsInstalledAfterLaunchAndBeforeTheUpdaterStarts)
{
    const auto child = pinora::testing::runChild(QStringLiteral("menu-bar-before-updater"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
}

TEST_F(AppScenesTest, AStoreThatOpensAfterLaunchInstallsTheMenuBarAtOnce)
{
    const auto child = pinora::testing::runChild(QStringLiteral("menu-bar-of-a-late-store"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
}

TEST_F(AppScenesTest, TheProgramKeepsTheLocalDataOwnerInMemoryATestHostDoesNot)
{
    const auto child = pinora::testing::runChild(QStringLiteral("owner-cache"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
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
