/*
 * Checks how local data is erased when an account signs out, on a store on disk with real leases.
 * SignOutCoordinator::begin writes a marker file naming the leaving account; resetAfterSignOut
 * then waits for the leases, erases cards, folders and images in batches, and clears the progress,
 * marker and owner. A marker found at launch lets finishInterruptedSignOut complete or drop the
 * reset. LocalDataOwnerGuard uses the same marker and reset when another account signs in, and
 * SignOutAwareAuth withholds tokens meanwhile. The marker and owner files are state shared by all
 * of these, so the order of writing them matters.
 */
#include "AwaitTask.h"
#include "ClipCard.h"
#include "Folder.h"
#include "ImageOwnership.h"
#include "LocalDataErase.h"
#include "LocalDataOwnerGuard.h"
#include "LocalFiles.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "SignOutAwareAuth.h"
#include "SignOutCoordinator.h"
#include "SyncPreferences.h"
#include "SyncProgress.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"
#include "support/MemoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace pinora;
using namespace pinora::testing;

namespace {

const QString alice = QStringLiteral("alice");
const QString bob = QStringLiteral("bob");

// A store on disk (leases are real there), its blob directory, a fresh app-group
// container for the marker files, and a coordinator over them.
class SignOutReset : public ::testing::Test {
protected:
    SignOutReset()
        : context(diskContext()), images(makeTempDir(QStringLiteral("blobs"))),
          store(*context, images), coordinator(store, progress, [this] { ++quiesced; })
    {
        // Both values are filled in so that a test can tell a reset that clears them from one that
        // never touched them.
        progress.setValue(SyncProgress::cursorKey, 42);
        progress.setValue(SyncProgress::lastSuccessfulAtKey, QDateTime::currentDateTimeUtc());
    }

    // One folder with one image card whose blob file exists, saved.
    QUuid addCard()
    {
        // The file is stored under the card's id, which is returned so that a test can look for
        // the file after the card itself is gone.
        auto folder = Folder::make(QStringLiteral("Work"), 0);
        context->insert(folder);
        auto card = ClipCard::make(QString(), QString(), ClipType::image, folder);
        context->insert(card);
        EXPECT_TRUE(context->save().ok());
        EXPECT_TRUE(images.store("orig", card->id(), BlobKind::original));
        return card->id();
    }

    // `count` image cards with their files in one folder, saved at once.
    void addCards(qint64 count)
    {
        auto folder = Folder::make(QStringLiteral("Many"), 1);
        context->insert(folder);
        for (qint64 i = 0; i < count; ++i) {
            auto card = ClipCard::make(QString(), QString(), ClipType::image, folder);
            context->insert(card);
            EXPECT_TRUE(images.store("orig", card->id(), BlobKind::original));
        }
        EXPECT_TRUE(context->save().ok());
    }

    // Both counts ask the fixture's own context, while the batches of an erase are saved through
    // other contexts. A count of 0 therefore also shows that those saves reached the store this
    // context reads.
    qint64 cardCount() { return *context->fetchCount(FetchDescriptor<ClipCard>()); }
    qint64 folderCount() { return *context->fetchCount(FetchDescriptor<Folder>()); }
    // These reads have two layers: the outer one is whether the file could be read, the inner one
    // whether it names an account. The outer is unwrapped here, so nullopt means that no account
    // is recorded.
    static std::optional<QString> marker() { return *SyncPreferences::readPendingSignOut(); }
    static std::optional<QString> owner() { return *SyncPreferences::readLocalDataOwner(); }

    // Members are built in this order and destroyed in reverse. The store needs the context and
    // images, and the coordinator needs the store and progress, so the coordinator comes last and
    // is gone before anything it was given.
    FreshContainer container;
    std::unique_ptr<ModelContext> context;
    ImageStore images;
    ClipLocalStore store;
    MemoryDefaultsSuite progress;
    int quiesced = 0;
    SignOutCoordinator coordinator;
};

// A token source that runs `during` while it is being asked, as another part of the
// program would while a token request waits.
class InterruptedAuth final : public AuthProviding {
public:
    std::function<void()> during;
    QCoro::Task<BackendResult<QString>> idToken(bool) override
    {
        // Runs before the token is handed back, so whatever it changes falls between the request
        // and the answer.
        if (during)
            during();
        co_return QStringLiteral("token-1");
    }
};

} // namespace

TEST_F(SignOutReset, ASecondBeginWhileAResetIsPendingIsRefused)
{
    // The generation is static and outlives a single coordinator, so tests compare it with an
    // earlier reading and not with a fixed number.
    const quint64 before = SignOutCoordinator::resetGeneration();
    EXPECT_TRUE(await(coordinator.begin(alice)));
    EXPECT_TRUE(coordinator.isResetting());
    EXPECT_EQ(marker(), alice);
    EXPECT_EQ(quiesced, 1);
    EXPECT_EQ(SignOutCoordinator::resetGeneration(), before + 1);

    // Being refused must leave no trace: the marker goes on naming the first account, and the
    // callback that quiesces work is not run a second time.
    EXPECT_FALSE(await(coordinator.begin(bob)));
    EXPECT_EQ(marker(), alice);
    EXPECT_EQ(quiesced, 1);
}

TEST_F(SignOutReset, CancelLeavesAnotherUsersMarkerButStopsResetting)
{
    ASSERT_TRUE(await(coordinator.begin(alice)));
    // The marker names alice, so a cancel for bob must not remove it, though the coordinator
    // itself stops resetting.
    await(coordinator.cancel(bob));
    EXPECT_EQ(marker(), alice);
    EXPECT_FALSE(coordinator.isResetting());

    // The marker left from before does not stop a new begin for the same account. Only the cancel
    // that names the marker's account removes the file.
    ASSERT_TRUE(await(coordinator.begin(alice)));
    await(coordinator.cancel(alice));
    EXPECT_EQ(marker(), std::nullopt);
}

TEST_F(SignOutReset, LaunchKeepsTheDataOfTheUserStillSignedIn)
{
    addCard();
    // Writing the marker directly stands for a process that stopped after begin and before the
    // erase.
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(alice).ok());
    // The account in the marker is still signed in, so the sign-out never took effect: the marker
    // is dropped and the data stays. The second call finds no marker and has nothing to do either.
    EXPECT_EQ(await(coordinator.finishInterruptedSignOut(alice)),
              SignOutCoordinator::ResetResult::notNeeded);
    EXPECT_EQ(marker(), std::nullopt);
    EXPECT_EQ(cardCount(), 1);
    EXPECT_FALSE(coordinator.isResetting());
    EXPECT_EQ(await(coordinator.finishInterruptedSignOut(alice)),
              SignOutCoordinator::ResetResult::notNeeded);
}

TEST_F(SignOutReset, LaunchWithNobodySignedInDeletesEverythingAndBothFiles)
{
    const QUuid card = addCard();
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(alice).ok());
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(alice).ok());
    // No account is signed in, so none matches the marker and the erase is completed. The owner
    // file goes as well, otherwise the next account to sign in would be taken for a stranger to an
    // empty store.
    EXPECT_EQ(await(coordinator.finishInterruptedSignOut(std::nullopt)),
              SignOutCoordinator::ResetResult::cleared);
    EXPECT_EQ(cardCount(), 0);
    EXPECT_EQ(folderCount(), 0);
    EXPECT_FALSE(images.exists(card, BlobKind::original));
    EXPECT_EQ(marker(), std::nullopt);
    EXPECT_EQ(owner(), std::nullopt);
    EXPECT_FALSE(progress.value(SyncProgress::cursorKey).isValid());
    EXPECT_FALSE(progress.value(SyncProgress::lastSuccessfulAtKey).isValid());
    EXPECT_FALSE(coordinator.isResetting());
}

TEST_F(SignOutReset, LaunchWaitsForTheSyncLeaseWithoutHoldingUpTheGuiThread)
{
    addCard();
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(alice).ok());
    auto held = StoreLease::acquire(context->configuration(), StoreLease::syncPurpose);
    // The first test is for an error while acquiring, the second for whether the lease was
    // actually obtained.
    ASSERT_TRUE(held && *held);
    // The call starts the work without being awaited, which is why isResetting is already true on
    // the next check. The account signed in is bob, not the one in the marker, so the data has to
    // go.
    auto finishing = coordinator.finishInterruptedSignOut(bob);
    // The wait runs while this thread goes on: nothing is deleted while the lease is held.
    EXPECT_TRUE(coordinator.isResetting());
    QCoreApplication::processEvents();
    EXPECT_EQ(cardCount(), 1);
    EXPECT_EQ(marker(), alice);

    // Letting go of the lease is what allows the waiting reset to continue.
    held.value().reset();
    EXPECT_EQ(await(std::move(finishing)), SignOutCoordinator::ResetResult::cleared);
    EXPECT_EQ(cardCount(), 0);
    EXPECT_EQ(marker(), std::nullopt);
    EXPECT_FALSE(coordinator.isResetting());
}

TEST_F(SignOutReset, LaunchWhoseSyncLeaseStaysBusyFailsAndKeepsEverything)
{
    addCard();
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(alice).ok());
    auto held = StoreLease::acquire(context->configuration(), StoreLease::syncPurpose);
    ASSERT_TRUE(held && *held);
    // The lease is never released during the wait, so a short limit is set to reach the failure
    // quickly.
    coordinator.setSyncLeaseTimeout(std::chrono::milliseconds(50));
    EXPECT_EQ(await(coordinator.finishInterruptedSignOut(bob)),
              SignOutCoordinator::ResetResult::failed);
    // A failed reset stays pending: the data is untouched and the marker remains, and the marker
    // is what finishInterruptedSignOut goes by at a later launch.
    EXPECT_TRUE(coordinator.isResetting());
    EXPECT_EQ(cardCount(), 1);
    EXPECT_EQ(marker(), alice);
}

TEST_F(SignOutReset, AnInterruptedEraseFinishesAtLaunchWithTheImagesItLeftBehind)
{
    // An erase that ends after the cards' batch is saved and before its files go: the
    // process stops there, with the erased card's file still on disk.
    const QUuid erased = addCard();
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(alice).ok());
    int batches = 0;
    const Status first = LocalDataErase::erase(
        *context, images,
        [&](const std::function<Status()>& body) {
            // The first batch runs in full. The second is answered with an error without running
            // its body, which ends the erase at that point.
            if (++batches > 1)
                return Status(posixError(EINTR, QStringLiteral("the process ended")));
            const Status saved = body();
            // Stored after the batch has been saved, so the file is on disk at the stop whatever
            // the batch did with it.
            EXPECT_TRUE(images.store("orig", erased, BlobKind::original));
            return saved;
        },
        {});
    ASSERT_FALSE(first.ok());
    ASSERT_EQ(cardCount(), 0);
    ASSERT_TRUE(images.exists(erased, BlobKind::original));
    // A card of the next library, saved before the launch finishes the erase, is erased
    // with its file as any other.
    const QUuid kept = addCard();

    // No card names the erased card's file any more, so finding files through the remaining cards
    // would miss it. The launch must still remove it, along with the card saved in between.
    EXPECT_EQ(await(coordinator.finishInterruptedSignOut(std::nullopt)),
              SignOutCoordinator::ResetResult::cleared);
    EXPECT_EQ(cardCount(), 0);
    EXPECT_EQ(folderCount(), 0);
    EXPECT_FALSE(images.exists(kept, BlobKind::original));
    EXPECT_FALSE(images.exists(erased, BlobKind::original));
    EXPECT_EQ(marker(), std::nullopt);
    // Hidden entries are listed too, so a bookkeeping file left in the folder would fail the test.
    EXPECT_EQ(QDir(images.dir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(SignOutReset, TheEraseRemovesTheImagesOfTheCardsItErasedAndNoOtherFile)
{
    // The erased library's two cards, one with both of its files.
    const QUuid card = addCard();
    const QUuid other = addCard();
    ASSERT_TRUE(images.store("thumb", other, BlobKind::thumbnail));
    // Files no card of this store holds: the images of a library whose store was lost, in
    // the folder its marker names, and the file of a card another process is about to save.
    const QUuid lost = QUuid::createUuid();
    const QUuid lostToo = QUuid::createUuid();
    const QUuid unsaved = QUuid::createUuid();
    for (const QUuid& id : {lost, lostToo, unsaved})
        ASSERT_TRUE(images.store("bytes", id, BlobKind::original));
    ASSERT_TRUE(images.store("thumb", lost, BlobKind::thumbnail));
    // The marker holds a new random id, so it does not name this store as the owner of the images
    // in the folder.
    ASSERT_TRUE(LocalFiles::writeAtomically(QDir(images.dir()).filePath(ImageOwnership::markerName),
                                            QUuid::createUuid().toByteArray())
                    .ok());
    ASSERT_TRUE(await(coordinator.begin(alice)));

    EXPECT_EQ(await(coordinator.resetAfterSignOut()), SignOutCoordinator::ResetResult::cleared);
    EXPECT_EQ(cardCount(), 0);
    for (const QUuid& id : {card, other})
        for (const BlobKind kind : {BlobKind::original, BlobKind::thumbnail})
            EXPECT_FALSE(images.exists(id, kind));
    // The contents are compared, not just the presence of the files, so a file that was emptied or
    // replaced would be noticed. The ownership marker has to remain as well.
    for (const QUuid& id : {lost, lostToo, unsaved})
        EXPECT_EQ(images.data(id, BlobKind::original), QByteArray("bytes"));
    EXPECT_EQ(images.data(lost, BlobKind::thumbnail), QByteArray("thumb"));
    EXPECT_TRUE(ImageOwnership::marker(images).has_value());
}

TEST_F(SignOutReset, TheEraseRunsInBatchesOffTheGuiThreadWhileAWriterHoldsTheStore)
{
    // Two full batches and seven cards over cannot be erased in fewer than three batches, which is
    // where the lower bound of 3 further down comes from.
    const qint64 total = 2 * LocalDataErase::batchSize + 7;
    addCards(total);
    ASSERT_TRUE(await(coordinator.begin(alice)));
    QThread* gui = QThread::currentThread();
    // Written on the thread that saves and read on this one, hence atomic.
    std::atomic<int> batchSaves = 0;
    std::atomic<bool> savedOffGui = true;
    // Heard on the saving thread: a batch's context is gone by the time a queued notice
    // would arrive here.
    QObject::connect(
        &SaveNotifications::instance(), &SaveNotifications::didSave, &coordinator,
        [&](ModelContext* saver, const SavedChanges& changes) {
            // Saves by the fixture's context and saves that delete nothing are not batches of the
            // erase and must not be counted.
            if (saver == context.get() || changes.deleted.isEmpty())
                return;
            ++batchSaves;
            if (QThread::currentThread() == gui)
                savedOffGui = false;
        },
        Qt::DirectConnection);
    // The progress returns to 0 once the reset is over, so the highest value seen is kept to show
    // that it moved at all.
    double furthest = 0;
    QObject::connect(&coordinator, &SignOutCoordinator::resetProgressChanged, &coordinator,
                     [&] { furthest = std::max(furthest, coordinator.resetProgress()); });

    // Another writer holds the store: the erase waits for it on its own thread.
    auto writer = StoreLease::acquire(context->configuration(), StoreLease::writePurpose);
    ASSERT_TRUE(writer && *writer);
    auto resetting = coordinator.resetAfterSignOut();
    // This thread still gets to handle events while the erase waits. If the wait were on this
    // thread, the call above would not return and the lease below could never be released.
    QCoreApplication::processEvents();
    EXPECT_EQ(cardCount(), total);
    EXPECT_TRUE(coordinator.isResetting());

    writer.value().reset();
    EXPECT_EQ(await(std::move(resetting)), SignOutCoordinator::ResetResult::cleared);
    EXPECT_EQ(cardCount(), 0);
    EXPECT_EQ(folderCount(), 0);
    EXPECT_TRUE(images.storedFiles().isEmpty());
    // The GUI learnt of each batch through its save; the last one came before the result.
    EXPECT_GE(batchSaves, 3);
    EXPECT_TRUE(savedOffGui);
    EXPECT_GT(furthest, 0.0);
    EXPECT_EQ(coordinator.resetProgress(), 0.0);
    EXPECT_FALSE(coordinator.isResetting());
}

TEST_F(SignOutReset, ResetAfterSignOutWaitsForTheRunningRoundThenClears)
{
    addCard();
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(alice).ok());
    ASSERT_TRUE(await(coordinator.begin(alice)));
    bool roundEnded = false;
    // Counting the card inside the callback shows the order: the erase has not begun while the
    // sync round is still running.
    coordinator.setAwaitSyncCompletion([&]() -> QCoro::Task<void> {
        // The round still holds the sync lease while it runs.
        EXPECT_EQ(cardCount(), 1);
        roundEnded = true;
        co_return;
    });
    // Read after begin, which raises the generation by one itself, so both steps counted below
    // belong to resetAfterSignOut.
    const quint64 before = SignOutCoordinator::resetGeneration();
    const auto result = await(coordinator.resetAfterSignOut());
    EXPECT_TRUE(roundEnded);
    EXPECT_EQ(result, SignOutCoordinator::ResetResult::cleared);
    EXPECT_EQ(cardCount(), 0);
    EXPECT_EQ(marker(), std::nullopt);
    EXPECT_EQ(owner(), std::nullopt);
    EXPECT_FALSE(coordinator.isResetting());
    // Once when the reset began and once when the contents were gone.
    EXPECT_EQ(SignOutCoordinator::resetGeneration(), before + 2);
}

TEST_F(SignOutReset, AnEmptyStoreStillClearsProgressAndReportsCleared)
{
    // The reset is called without a begin and with no cards. It still runs to the end and reports
    // cleared, not notNeeded, because the saved sync progress has to go even when there is no
    // data.
    const auto result = await(coordinator.resetAfterSignOut());
    EXPECT_EQ(result, SignOutCoordinator::ResetResult::cleared);
    EXPECT_FALSE(progress.value(SyncProgress::cursorKey).isValid());
}

TEST_F(SignOutReset, AResetWhoseLeaseWaitIsCancelledFailsAndKeepsTheData)
{
    addCard();
    auto held = StoreLease::acquire(context->configuration(), StoreLease::syncPurpose);
    ASSERT_TRUE(held && *held);
    CancellationSource source;
    auto reset = coordinator.resetAfterSignOut(source.token());
    // The lease is held throughout, so the cancellation is what ends the wait. The reset then
    // counts as failed and still pending, not as cancelled back to normal.
    source.cancel();
    const auto result = await(std::move(reset));
    EXPECT_EQ(result, SignOutCoordinator::ResetResult::failed);
    EXPECT_TRUE(coordinator.isResetting());
    EXPECT_EQ(cardCount(), 1);
}

TEST(LocalDataOwnership, DecideFollowsTheOwnershipTable)
{
    using O = LocalDataOwnership;
    struct Case {
        std::optional<QString> owner;
        std::optional<QString> current;
        O expected;
    };
    // With nobody signed in the data is kept whoever owns it, and data without an owner is adopted
    // by the account that signs in. Two different accounts mean a reset that carries the old
    // owner's id. The ids are compared exactly, so "Alice" and "alice" are two accounts.
    const Case cases[] = {
        {std::nullopt, std::nullopt, O::keep()},
        {alice, std::nullopt, O::keep()},
        {std::nullopt, alice, O::adopt(alice)},
        {alice, alice, O::keep()},
        {alice, bob, O::reset(alice)},
        {QStringLiteral("Alice"), alice, O::reset(QStringLiteral("Alice"))},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(O::decide(c.owner, c.current) == c.expected)
            << c.owner.value_or("-").toStdString() << " / "
            << c.current.value_or("-").toStdString();
}

TEST_F(SignOutReset, OwnerCheckAdoptsKeepsAndRefusesOtherAccounts)
{
    LocalDataOwnerGuard guard(coordinator);
    EXPECT_TRUE(guard.check()); // no provider installed yet

    // The provider reads this variable at each check, so assigning to it is enough to sign an
    // account in.
    std::optional<QString> signedIn;
    guard.setCurrentUserID([&] { return signedIn; });
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(alice).ok());
    EXPECT_TRUE(guard.check());
    EXPECT_EQ(owner(), alice);

    // With neither an owner nor an account there is nothing to adopt, so the check passes and
    // writes no owner.
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(std::nullopt).ok());
    EXPECT_TRUE(guard.check());
    EXPECT_EQ(owner(), std::nullopt);

    // The first check with an account writes it as the owner; the next one finds the two equal and
    // leaves them alone.
    signedIn = alice;
    EXPECT_TRUE(guard.check());
    EXPECT_EQ(owner(), alice);
    EXPECT_TRUE(guard.check());
}

TEST_F(SignOutReset, AnotherAccountStartsExactlyOneSwitchThatResetsAndAdopts)
{
    addCard();
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(alice).ok());
    LocalDataOwnerGuard guard(coordinator);
    std::optional<QString> signedIn = bob;
    guard.setCurrentUserID([&] { return signedIn; });
    int resets = 0;
    // Runs the coordinator's real reset, so the switch goes through the same leases and erase as
    // an ordinary sign-out.
    guard.setResetLocalData([&]() -> QCoro::Task<void> {
        ++resets;
        auto reset = coordinator.resetAfterSignOut();
        const auto result = co_await reset;
        EXPECT_EQ(result, SignOutCoordinator::ResetResult::cleared);
    });

    // The lease is held elsewhere at first, so the switch stays pending a moment.
    auto held = StoreLease::acquire(context->configuration(), StoreLease::syncPurpose);
    ASSERT_TRUE(held && *held);
    // The check does not wait for the switch: it refuses at once, having written the old owner,
    // alice, to the marker. The second check refuses too but starts no further reset, as the count
    // of 1 shows.
    EXPECT_FALSE(guard.check());
    EXPECT_EQ(marker(), alice);
    EXPECT_TRUE(guard.isSwitchingAccount());
    EXPECT_FALSE(guard.check());
    EXPECT_EQ(resets, 1);

    held.value().reset();
    // The check returns a plain bool and no task to await, so the end of the switch is seen by
    // watching the flag.
    ASSERT_TRUE(waitUntil([&] { return !guard.isSwitchingAccount(); }));
    EXPECT_EQ(cardCount(), 0);
    EXPECT_TRUE(guard.check());
    EXPECT_EQ(owner(), bob);
}

TEST_F(SignOutReset, OwnerCheckRefusesWhenTheOwnerFileCannotBeRead)
{
    LocalDataOwnerGuard guard(coordinator);
    guard.setCurrentUserID([] { return std::optional<QString>(); });
    // With nobody signed in, a readable owner file would let the check pass whatever it said. The
    // refusal can therefore only come from the failed read, which must not be taken for data
    // without an owner.
    NoContainer gone;
    EXPECT_FALSE(guard.check());
}

TEST_F(SignOutReset, TokensAreRefusedWhileTheirAccountsDataIsLeaving)
{
    auto base = std::make_shared<InterruptedAuth>();
    // One wrapper is bound to no account and the other to bob. With alice's sign-out pending the
    // unbound one refuses, since its token might be hers, while bob's is still served.
    SignOutAwareAuth anyone(base, std::nullopt);
    SignOutAwareAuth forBob(base, bob);

    EXPECT_TRUE(await(anyone.idToken(false)));
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(alice).ok());
    auto refused = await(anyone.idToken(false));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().apiCode(), QStringLiteral("auth_required"));
    EXPECT_TRUE(await(forBob.idToken(false)));
    // The marker is removed so that the next refusal cannot be due to it.
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(std::nullopt).ok());

    // A reset that begins while the token is fetched voids it.
    base->during = [&] { (void)coordinator.begin(bob); };
    SignOutAwareAuth forAlice(base, alice);
    auto straddled = await(forAlice.idToken(true));
    ASSERT_FALSE(straddled);
    EXPECT_EQ(straddled.error().apiCode(), QStringLiteral("auth_required"));
}
