/*
 * Checks the clean-up that deletes image files whose card no longer exists. A run lists the old
 * files, walks their ids in ascending slices under two store leases, looks for cards that still
 * refer to them, deletes the rest and pauses between slices with the leases released. The fixture
 * opens a store in a temporary directory and claims the images folder first, since the clean-up
 * leaves a folder that is not the store's untouched. Tests then vary file ages, card states, slice
 * sizes, held leases and cancellation.
 */
#include "ImageOrphanCleanup.h"

#include "AwaitTask.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GuiThreadWaits.h"
#include "ImageOwnership.h"
#include "StoreLease.h"
#include "TestSupport.h"
#include "UuidText.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>

namespace pinora {
namespace {

using namespace std::chrono_literals;

// Handed to the run in place of the real clock, so that file ages are exact and the limit can be
// tested to the second.
const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

QDateTime minutesAgo(int minutes)
{
    return now.addSecs(-60 * minutes);
}

// Runs the event loop until the run has finished.
Result<qint64> finish(QCoro::Task<Result<qint64>> task)
{
    // Empty when the task does not finish within the limit; it then becomes an error, so a stuck
    // run fails its test instead of hanging the suite.
    std::optional<Result<qint64>> out = testing::run(std::move(task), 60000);
    if (!out)
        return posixError(ETIMEDOUT, QStringLiteral("run did not finish"));
    return std::move(*out);
}

bool leaseIsFree(const ModelConfiguration& configuration, const QString& purpose)
{
    // The outer result tells whether the attempt worked, the inner optional whether the lease was
    // obtained. The lease is let go on return, so probing it does not block the run that follows.
    auto lease = StoreLease::acquire(configuration, purpose);
    return lease && lease->has_value();
}

// The clean-up runs on the launch maintenance's worker thread, where waiting for the
// leases is allowed; the tests drive it from their own thread.
class ImageOrphanCleanupTest : public ::testing::Test {
protected:
    // Stands first so that waiting is allowed before the store opens and for the rest of the test.
    GuiThreadWaits::AllowWaits workerSide;

    ImageOrphanCleanupTest()
    {
        // The members declared further down, directory and images among them, are already
        // initialised when this body runs.
        configuration.url = directory + QStringLiteral("/Pinora.store");
        auto container = ClipStore::makeContainer(configuration);
        if (!container)
            ADD_FAILURE() << "store did not open";
        else
            context = std::make_unique<ModelContext>(*container);
        // As the program's store does when it opens over a folder without images.
        if (context && !ImageOwnership::claimIfEmpty(**container, images))
            ADD_FAILURE() << "images folder not claimed";
    }

    // A blob file of `id` last modified at `modified`.
    void writeBlob(const QUuid& id, const QDateTime& modified, BlobKind kind = BlobKind::original)
    {
        // The file must be stored first and dated afterwards, because writing sets its
        // modification time to the present. QFile can change that time only while the file is
        // open, and ReadWrite does so without truncating it.
        ASSERT_TRUE(images.store("img", id, kind));
        QFile file(images.path(id, kind));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    bool hasBlob(const QUuid& id, BlobKind kind = BlobKind::original) const
    {
        return images.exists(id, kind);
    }

    // A card whose record is in the store, as opposed to one that is merely inserted into the
    // context.
    std::shared_ptr<ClipCard> savedCard()
    {
        auto card = ClipCard::make(QStringLiteral("t"), QString(), ClipType::image, folder);
        context->insert(card);
        EXPECT_TRUE(context->save());
        return card;
    }

    Result<qint64> run(int batch = ImageOrphanCleanup::batchSize,
                       ImageOrphanCleanup::IsCancelled isCancelled = {},
                       std::chrono::milliseconds syncTimeout = ImageOrphanCleanup::syncLeaseTimeout)
    {
        return finish(ImageOrphanCleanup::run(
            images, *context, now, batch,
            [this]() -> QCoro::Task<> {
                // Counting the pauses counts the slices completed; onPause then lets a test look
                // at the state between two slices.
                ++pauses;
                if (onPause)
                    onPause();
                co_return;
            },
            std::move(isCancelled), syncTimeout));
    }

    // Declared before images, whose path is built from it.
    QString directory = testing::makeTempDir();
    ModelConfiguration configuration;
    std::unique_ptr<ModelContext> context;
    ImageStore images{directory + QStringLiteral("/blobs")};
    std::shared_ptr<Folder> folder = Folder::make(QStringLiteral("Inbox"), 0);
    int pauses = 0;
    std::function<void()> onPause;
};

TEST_F(ImageOrphanCleanupTest, RecentFilesStayEvenWithoutACard)
{
    const QUuid nineMinutes = QUuid::createUuid();
    const QUuid elevenMinutes = QUuid::createUuid();
    const QUuid mixed = QUuid::createUuid();
    // The limit lies between nine and eleven minutes. For an id with several files the newest
    // decides, so the one-minute-old thumbnail also protects the hour-old original.
    writeBlob(nineMinutes, minutesAgo(9));
    writeBlob(elevenMinutes, minutesAgo(11));
    writeBlob(mixed, minutesAgo(60));
    writeBlob(mixed, minutesAgo(1), BlobKind::thumbnail);

    const auto removed = run();
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 1);
    EXPECT_TRUE(hasBlob(nineMinutes));
    EXPECT_FALSE(hasBlob(elevenMinutes));
    EXPECT_TRUE(hasBlob(mixed));
    EXPECT_TRUE(hasBlob(mixed, BlobKind::thumbnail));
}

TEST_F(ImageOrphanCleanupTest, CandidatesCountFilesWithoutDateAsRecent)
{
    const QUuid undated = QUuid::createUuid();
    const QUuid old = QUuid::createUuid();
    const QList<ImageStore::StoredFile> files = {
        {undated, std::nullopt}, {old, minutesAgo(10)}, {old, minutesAgo(30)}};
    // A file exactly ten minutes old still counts as recent. The newest of the two old files is at
    // that limit, and one second more makes the id a candidate, listed once despite its two files.
    EXPECT_EQ(ImageOrphanCleanup::candidates(files, now), QList<QUuid>{});
    EXPECT_EQ(ImageOrphanCleanup::candidates(files, now.addSecs(1)), QList<QUuid>{old});
}

TEST_F(ImageOrphanCleanupTest, SoftDeletedCardKeepsItsFilesUntilItsRecordGoes)
{
    auto card = savedCard();
    // A deletion date does not free the images; the card can still be shown or restored while its
    // record exists.
    card->setDeletedAt(now);
    ASSERT_TRUE(context->save());
    writeBlob(card->id(), minutesAgo(30));
    writeBlob(card->id(), minutesAgo(30), BlobKind::thumbnail);

    auto removed = run();
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);
    EXPECT_TRUE(hasBlob(card->id()));

    context->remove(card);
    ASSERT_TRUE(context->save());
    removed = run();
    ASSERT_TRUE(removed);
    // The result counts ids and not files: original and thumbnail go together and add one.
    EXPECT_EQ(*removed, 1);
    EXPECT_FALSE(hasBlob(card->id()));
    EXPECT_FALSE(hasBlob(card->id(), BlobKind::thumbnail));
}

TEST_F(ImageOrphanCleanupTest, CardWhoseDeletionIsNotSavedKeepsItsFiles)
{
    auto card = savedCard();
    writeBlob(card->id(), minutesAgo(30));
    // The removal is pending in the context while the store still has the record, so the files
    // must stay in case of the rollback below.
    context->remove(card);

    const auto removed = run();
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);
    context->rollback();
    EXPECT_TRUE(hasBlob(card->id()));
}

// The capture writes a card's images first and then saves the card; until then the card
// is only inserted, and its files are not orphans.
TEST_F(ImageOrphanCleanupTest, CardInsertedButNotSavedKeepsItsFiles)
{
    auto card = ClipCard::make(QStringLiteral("t"), QString(), ClipType::image, folder);
    context->insert(card);
    writeBlob(card->id(), minutesAgo(30));
    writeBlob(card->id(), minutesAgo(30), BlobKind::thumbnail);

    const auto removed = run();
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);
    EXPECT_TRUE(hasBlob(card->id()));
    EXPECT_TRUE(hasBlob(card->id(), BlobKind::thumbnail));
    // Asks the lookup directly, so the pending insert itself is shown to count as a reference and
    // not merely the outcome of the whole run.
    EXPECT_TRUE(ImageOrphanCleanup::unreferencedIDs({card->id()}, *context)->isEmpty());
}

TEST_F(ImageOrphanCleanupTest, BatchBelowOneEndsAtOnceAndRemovesNothing)
{
    const QUuid orphan = QUuid::createUuid();
    writeBlob(orphan, minutesAgo(30));
    // A slice of such a size could never move forward, so the run has to end before the first one.
    for (const int batch : {0, -1, -200}) {
        SCOPED_TRACE(batch);
        const auto removed = run(batch);
        ASSERT_TRUE(removed);
        EXPECT_EQ(*removed, 0);
        EXPECT_TRUE(hasBlob(orphan));
        EXPECT_EQ(pauses, 0);
    }
}

TEST_F(ImageOrphanCleanupTest, WorksInAscendingSlicesAndFreesBothLeasesBeforeEachPause)
{
    QList<QUuid> ids;
    for (int i = 0; i < 450; ++i) {
        ids.append(QUuid::createUuid());
        writeBlob(ids.last(), minutesAgo(20));
    }
    // The slices follow the ids' text form, so the expected order is built from the same text and
    // not from QUuid's own comparison.
    std::sort(ids.begin(), ids.end(),
              [](const QUuid& a, const QUuid& b) { return uuidText(a) < uuidText(b); });

    QList<int> remainingAtPause;
    onPause = [&] {
        // Other work on the store gets its turn during a pause, so neither lease may still be held
        // here.
        EXPECT_TRUE(leaseIsFree(configuration, StoreLease::syncPurpose));
        EXPECT_TRUE(leaseIsFree(configuration, StoreLease::writePurpose));
        int remaining = 0;
        for (const QUuid& id : ids)
            remaining += hasBlob(id) ? 1 : 0;
        remainingAtPause.append(remaining);
        // The slice just done is the lowest ids still left before it.
        const int done = 450 - remaining;
        // The first pause comes after a slice, so done is at least 1. After the first one it is
        // 200: ids[199] must be gone and ids[200] still there.
        EXPECT_FALSE(hasBlob(ids[done - 1]));
        // After the last slice done is 450, one past the end of the list.
        if (done < 450) {
            EXPECT_TRUE(hasBlob(ids[done]));
        }
    };

    const auto removed = run(200);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 450);
    // Slices of 200, 200 and 50 leave 250, 50 and 0; the last slice is followed by a pause too.
    EXPECT_EQ(remainingAtPause, (QList<int>{250, 50, 0}));
}

TEST_F(ImageOrphanCleanupTest, FilesOfLiveCardsStayButEverySliceIsWalked)
{
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i) {
        ids.append(savedCard()->id());
        writeBlob(ids.last(), minutesAgo(20));
    }
    const auto removed = run(2);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);
    // Slices are cut from the old files before the cards are looked up, so three ids in slices of
    // two give two pauses even though nothing is deleted.
    EXPECT_EQ(pauses, 2);
    for (const QUuid& id : ids)
        EXPECT_TRUE(hasBlob(id));
}

TEST_F(ImageOrphanCleanupTest, NothingToRemoveTakesNoLeaseAndNoPause)
{
    // Holding the lease makes an attempt to take it visible: a run that tried would fail after the
    // short timeout instead of returning 0.
    auto held = StoreLease::acquire(configuration, StoreLease::syncPurpose);
    ASSERT_TRUE(held && held->has_value());

    auto removed = run(200, {}, 50ms);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);

    // At two minutes old this is a file but no candidate, so the second run also ends before
    // asking for a lease.
    writeBlob(QUuid::createUuid(), minutesAgo(2));
    removed = run(200, {}, 50ms);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);
    EXPECT_EQ(pauses, 0);
}

TEST_F(ImageOrphanCleanupTest, BusySyncLeaseFailsTheRunAndLeavesTheFiles)
{
    const QUuid orphan = QUuid::createUuid();
    writeBlob(orphan, minutesAgo(20));
    auto held = StoreLease::acquire(configuration, StoreLease::syncPurpose);
    ASSERT_TRUE(held && held->has_value());

    const auto removed = run(200, {}, 100ms);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), posixError(EBUSY));
    EXPECT_TRUE(hasBlob(orphan));
    EXPECT_EQ(pauses, 0);
    // A run that gives up on the sync lease must not leave the write lease taken behind it.
    EXPECT_TRUE(leaseIsFree(configuration, StoreLease::writePurpose));
}

TEST_F(ImageOrphanCleanupTest, CancelledRunStopsBeforeTheNextSlice)
{
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i) {
        ids.append(QUuid::createUuid());
        writeBlob(ids.last(), minutesAgo(20));
    }
    // Cancellation is a normal end with the count so far, not an error; asked before the first
    // slice, it leaves everything in place.
    auto removed = run(2, [] { return true; });
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);
    EXPECT_EQ(pauses, 0);

    bool cancelled = false;
    // Set during the first pause, so the slice of two is finished and the third file is never
    // reached.
    onPause = [&] { cancelled = true; };
    removed = run(2, [&] { return cancelled; });
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 2);
    EXPECT_EQ(pauses, 1);
}

TEST_F(ImageOrphanCleanupTest, ARunToldToStopWhileASyncRoundHoldsTheLeaseEndsWithoutError)
{
    const QUuid orphan = QUuid::createUuid();
    writeBlob(orphan, minutesAgo(20));
    auto held = StoreLease::acquire(configuration, StoreLease::syncPurpose);
    ASSERT_TRUE(held && held->has_value());

    // Going on with the first slice, then stopping while it waits for the lease; the
    // timeout is far beyond what the run's wait allows.
    int asked = 0;
    // The first question gets false and lets the slice begin; the second, put while waiting for
    // the lease, gets true. The run then returns 0 removed instead of EBUSY.
    const auto removed = run(200, [&] { return ++asked > 1; }, 10min);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 0);
    EXPECT_TRUE(hasBlob(orphan));
    EXPECT_EQ(pauses, 0);
}

TEST(ImageOrphanCleanupMemoryStore, RemovesOrphansOfAStoreKeptInMemory)
{
    auto context = testing::memoryContext();
    ImageStore images(testing::makeTempDir());
    // Without this claim the folder would not count as the store's, and the orphan would stay.
    ASSERT_EQ(ImageOwnership::claimIfEmpty(*context->container(), images).value(),
              ImageOwnership::Standing::claimed);
    const QUuid orphan = QUuid::createUuid();
    ASSERT_TRUE(images.store("img", orphan, BlobKind::thumbnail));
    // Moving the clock an hour ahead makes the file just written old enough, without changing its
    // date.
    const auto removed = finish(
        ImageOrphanCleanup::run(images, *context, QDateTime::currentDateTimeUtc().addSecs(3600),
                                200, []() -> QCoro::Task<> { co_return; }));
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, 1);
    EXPECT_FALSE(images.exists(orphan, BlobKind::thumbnail));
}

} // namespace
} // namespace pinora
