#include "AppServices.h"

#include "AppGroup.h"
#include "AppScenes.h"
#include "AwaitTask.h"
#include "ClipAssetService.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "CrossProcessSignals.h"
#include "ImageOwnership.h"
#include "LibraryChanges.h"
#include "LogCapture.h"
#include "MenuBarController.h"
#include "CardSearchData.h"
#include "ModelContext.h"
#include "SearchIndexer.h"
#include "SqliteConnection.h"
#include "SyncedCardAssets.h"
#include "WidgetRefresh.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

using namespace pinora;
using Step = AppServices::Step;

namespace {

class AppServicesTest : public ::testing::Test {
protected:
    std::unique_ptr<AppServices> build(bool isTestHost)
    {
        auto opened = ClipStore::makeContainer(ClipStore::configuration(AppGroup::identifier));
        EXPECT_TRUE(opened);
        AppServices::Dependencies dependencies;
        dependencies.isTestHost = isTestHost;
        dependencies.maintenanceTiming.startDelay = std::chrono::milliseconds(0);
        dependencies.maintenanceTiming.pause = std::chrono::milliseconds(1);
        return std::make_unique<AppServices>(*opened, dependencies);
    }

    pinora::testing::FreshContainer container;
};

// Counts widget reloads heard on the bus, from whichever process.
struct ReloadCounter {
    ReloadCounter()
    {
        CrossProcessSignals::observe(WidgetRefresh::reloadSignalName(), &context,
                                     [this] { ++count; });
    }
    QObject context;
    int count = 0;
};

ModelConfiguration appGroupStore()
{
    return ClipStore::configuration(AppGroup::identifier);
}

// How many cards still wait for their search data, read on a connection of the test's own;
// nothing while the store has no search data at all.
std::optional<qint64> cardsWaitingForSearchData()
{
    auto reader = ClipStore::makeReadingContext(appGroupStore());
    if (!reader)
        return std::nullopt;
    SqliteConnection& connection = (*reader)->container()->connection();
    if (!CardSearchData::prepareConnection(connection))
        return std::nullopt;
    auto installed = CardSearchData::isInstalled(connection);
    if (!installed || !*installed)
        return std::nullopt;
    auto queued = CardSearchData::queuedCount(connection);
    return queued ? std::optional<qint64>(*queued) : std::nullopt;
}

bool searchDataComplete()
{
    return cardsWaitingForSearchData() == qint64(0);
}

void addCards(ModelContext& context, int count)
{
    for (int i = 0; i < count; ++i) {
        context.insert(ClipCard::make(QString(), QStringLiteral("copied text %1").arg(i),
                                      ClipType::text, nullptr));
    }
    ASSERT_TRUE(context.save());
}

// An image file of the card, last written `seconds` ago: past the clean-up's recent window.
bool storeImageWrittenAgo(const ImageStore& images, const QUuid& card, qint64 seconds)
{
    if (!images.store("image bytes", card, BlobKind::original))
        return false;
    QFile file(images.path(card, BlobKind::original));
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds),
                            QFileDevice::FileModificationTime);
}

} // namespace

// Each step comes after the steps whose parts it works with, with or without a test host.
TEST(AppServicesPlan, EachStepComesAfterWhatItUses)
{
    const std::pair<Step, Step> uses[] = {
        {Step::searchIndexer, Step::container},
        {Step::syncEngine, Step::container},
        {Step::bindAccount, Step::syncEngine},
        {Step::imageAssets, Step::syncEngine},
        {Step::maintenanceEndedHook, Step::syncEngine},
        {Step::networkMonitoring, Step::syncEngine},
        {Step::menuBarController, Step::imageAssets},
        {Step::menuBarInstall, Step::menuBarController},
        {Step::syncKeeper, Step::syncEngine},
        {Step::panelShownHook, Step::menuBarController},
        {Step::saveObserver, Step::container},
        {Step::libraryChangeObserver, Step::container},
        {Step::launchMaintenance, Step::container},
    };
    for (const bool testHost : {false, true}) {
        const QList<Step> plan = AppServices::plan(testHost);
        EXPECT_EQ(plan.first(), Step::container);
        for (const auto& [step, used] : uses) {
            if (!plan.contains(step))
                continue;
            EXPECT_LT(plan.indexOf(used), plan.indexOf(step))
                << AppServices::name(step) << " before " << AppServices::name(used)
                << (testHost ? " under a test host" : "");
        }
    }
}

// What each step makes is there after a start, and under a test host only what stays within
// the process (the menu bar's installation waits for the launch; a test host never has it).
TEST_F(AppServicesTest, EachStepLeavesWhatItMakes)
{
    struct Case {
        bool testHost;
        bool reachesOut;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.testHost ? "test host" : "desktop");
        auto services = build(c.testHost);
        // The main context is the container's, on the thread the services were built on.
        EXPECT_EQ(services->mainContext().container(), services->container());
        EXPECT_EQ(services->mainContext().thread(), QThread::currentThread());
        EXPECT_TRUE(services->searchIndexer().isWorking()) << "the indexer was not started";
        EXPECT_TRUE(services->menuBar().onPanelShown);
        EXPECT_EQ(services->hasObservers(), c.reachesOut);
        EXPECT_EQ(services->hasLaunchMaintenance(), c.reachesOut);
    }
}

TEST_F(AppServicesTest, UnderATestHostNoObserverOrMaintenanceIsInstalled)
{
    auto services = build(true);
    EXPECT_FALSE(services->hasObservers());
    EXPECT_FALSE(services->hasLaunchMaintenance());
    EXPECT_EQ(services->images().store().dir(), ImageStore::shared().dir());
    // The menu bar is made and hooked, never installed.
    EXPECT_TRUE(services->menuBar().onPanelShown);
    QCoreApplication::processEvents();
    EXPECT_FALSE(services->menuBar().isInstalled());
}

// Every screen reads cards through the services' one asset adapter; with no sync engine to
// sign in with, it is the files on this machine and nothing from the backend.
TEST_F(AppServicesTest, WithoutASyncEngineTheScreensGetOnlyTheFilesHere)
{
    auto services = build(true);
    auto* assets = dynamic_cast<SyncedCardAssets*>(&services->images());
    ASSERT_TRUE(assets);
    EXPECT_FALSE(assets->service().isEnabled());

    auto here = ClipCard::make(QString(), QString(), ClipType::image, nullptr);
    auto elsewhere = ClipCard::make(QString(), QString(), ClipType::image, nullptr);
    elsewhere->setBlobID(QStringLiteral("blob-on-the-server"));
    services->mainContext().insert(here);
    services->mainContext().insert(elsewhere);
    ASSERT_TRUE(services->mainContext().save());
    ASSERT_TRUE(ImageStore::shared().store("image bytes", here->id(), BlobKind::original));

    EXPECT_EQ(pinora::testing::await(assets->originalData(here)), QByteArray("image bytes"));
    EXPECT_FALSE(pinora::testing::await(assets->originalData(elsewhere)));
}

TEST_F(AppServicesTest, ALibraryChangeFromAnotherProcessReloadsTheWidget)
{
    auto services = build(false);
    ASSERT_TRUE(services->hasObservers());
    ReloadCounter reloads;
    LibraryChanges::post();
    EXPECT_TRUE(pinora::testing::waitUntil([&] { return reloads.count == 1; }, 10000));
}

TEST_F(AppServicesTest, ASaveOfAWidgetVisibleCardReloadsTheWidget)
{
    auto services = build(false);
    ReloadCounter reloads;
    auto card =
        ClipCard::make(QStringLiteral("Shown"), QStringLiteral("text"), ClipType::text, nullptr);
    services->mainContext().insert(card);
    ASSERT_TRUE(services->mainContext().save());
    EXPECT_TRUE(pinora::testing::waitUntil([&] { return reloads.count == 1; }, 10000));
}

TEST_F(AppServicesTest, LaunchMaintenanceFillsPreviewsThenRemovesOrphanedImages)
{
    {
        auto opened = ClipStore::makeContainer(ClipStore::configuration(AppGroup::identifier));
        ASSERT_TRUE(opened);
        // The images folder is this store's, as the program marks it.
        QFile marker(QDir(ImageStore::shared().dir()).filePath(ImageOwnership::markerName));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write((*opened)->storeIdentifier().value()->toUtf8());
        ModelContext context(*opened);
        auto card =
            ClipCard::make(QString(), QStringLiteral("needs a preview"), ClipType::text, nullptr);
        card->setPreviewText(QString());
        context.insert(card);
        ASSERT_TRUE(context.save());
    }
    const ImageStore& images = ImageStore::shared();
    const QUuid orphan = QUuid::createUuid();
    ASSERT_TRUE(storeImageWrittenAgo(images, orphan, 3600));

    pinora::testing::LogCapture log;
    auto services = build(false);
    QSignalSpy finished(services.get(), &AppServices::launchMaintenanceFinished);
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(finished.at(0).at(0).toLongLong(), 1);
    EXPECT_EQ(finished.at(0).at(1).toLongLong(), 1);
    EXPECT_FALSE(images.exists(orphan, BlobKind::original));
    EXPECT_EQ(log.lines("maintenance"),
              QStringList({"preview backfill updated 1 clips",
                           "orphan image cleanup removed files for 1 clips"}));
}

// A store that began at this launch cannot know the cards of the images beside it (its
// file was lost or emptied): they are all that is left of those cards and stay.
TEST_F(AppServicesTest, AStoreBegunAtThisLaunchLeavesTheImagesBesideItAlone)
{
    const ImageStore& images = ImageStore::shared();
    const QUuid card = QUuid::createUuid();
    ASSERT_TRUE(storeImageWrittenAgo(images, card, 30 * 86400));
    auto services = build(false);
    ASSERT_TRUE(services->container()->createdStore());
    QSignalSpy finished(services.get(), &AppServices::launchMaintenanceFinished);
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(finished.at(0).at(1).toLongLong(), 0);
    EXPECT_TRUE(images.exists(card, BlobKind::original));
}

TEST_F(AppServicesTest, MaintenanceWithNothingToDoLogsNothing)
{
    pinora::testing::LogCapture log;
    auto services = build(false);
    QSignalSpy finished(services.get(), &AppServices::launchMaintenanceFinished);
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return finished.count() == 1; }, 20000));
    EXPECT_EQ(finished.at(0).at(0).toLongLong(), 0);
    EXPECT_TRUE(log.lines("maintenance").isEmpty());
}

// A library that no indexer has met yet gets its search data from the services the program
// builds, whether a test runner hosts it or not. The store's write lock is held while the
// services are built: an indexer that did its first work on the calling thread would stall
// the GUI there and then give up, leaving no search data.
TEST_F(AppServicesTest, TheServicesIndexAnExistingLibraryOffTheGuiThread)
{
    for (const bool isTestHost : {true, false}) {
        SCOPED_TRACE(isTestHost ? "test host" : "program");
        pinora::testing::FreshContainer fresh;
        {
            auto opened = ClipStore::makeContainer(appGroupStore());
            ASSERT_TRUE(opened);
            ModelContext context(*opened);
            addCards(context, 40);
        }
        ASSERT_EQ(cardsWaitingForSearchData(), std::nullopt);

        auto writer = ClipStore::makeContainer(appGroupStore());
        ASSERT_TRUE(writer);
        ASSERT_TRUE((*writer)->connection().exec(QStringLiteral("BEGIN IMMEDIATE")));
        auto services = build(isTestHost);
        EXPECT_TRUE(services->searchIndexer().isWorking());
        ASSERT_TRUE((*writer)->connection().exec(QStringLiteral("COMMIT")));

        EXPECT_TRUE(pinora::testing::waitUntil(searchDataComplete, 20000));
        addCards(services->mainContext(), 1);
        EXPECT_TRUE(pinora::testing::waitUntil(searchDataComplete, 20000))
            << "a card saved later was not indexed";
    }
}

// A reset opens an empty store under the old one's name; the services built for it index
// it, and what is saved into it from then on.
TEST_F(AppServicesTest, TheStoreOpenedByAResetIsIndexed)
{
    ASSERT_TRUE(QDir().mkpath(appGroupStore().url));
    AppScenes::Options options;
    options.testHost = true;
    AppScenes scenes(options);
    ASSERT_FALSE(scenes.launch()->isOpen());

    scenes.launch()->startReset();
    ASSERT_TRUE(pinora::testing::waitUntil(
        [&] { return scenes.launch()->isOpen() && !scenes.launch()->isResetting(); }, 20000));
    ASSERT_NE(scenes.services(), nullptr);
    EXPECT_TRUE(pinora::testing::waitUntil(searchDataComplete, 20000));
    addCards(scenes.services()->mainContext(), 3);
    EXPECT_TRUE(pinora::testing::waitUntil(searchDataComplete, 20000));
}
