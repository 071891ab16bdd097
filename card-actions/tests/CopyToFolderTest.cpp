/*
 * Checks CardCopyFeedback::copyToFolder, which stores a second card in another folder with an id
 * and blob files of its own. The first tests run on a store in memory and cover plain copies,
 * refusals and a card deleted while its bytes load. The last one uses a store on disk, where the
 * copy is made apart from the window's context and has to wait for a write lease that another
 * process may hold. Where a copy fails, the tests look for leftovers in both places: cards in the
 * target folder and files in the blob directory.
 */
#include "CardCopyFeedback.h"

#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"
#include "ScriptedAssets.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include "AwaitTask.h"
#include "ClipQueries.h"
#include "DiskStore.h"
#include "GuiThreadGuard.h"
#include "StoreLease.h"
#include "support/LeaseHolder.h"

#include <QDir>

#include "MemoryLibrary.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Outcome = CardCopyFeedback::FolderCopyResult::Outcome;

namespace {

class CopyToFolder : public ::testing::Test, public MemoryLibrary {
protected:
    CardCopyFeedback::FolderCopyResult copy(std::shared_ptr<ClipCard> card,
                                            std::shared_ptr<Folder> into)
    {
        return await(
            CardCopyFeedback::copyToFolder(std::move(card), std::move(into), *context, assets));
    }
    // Counts files across the whole blob directory, so a leftover is found whatever card id it was
    // stored under.
    int blobFiles() { return int(QDir(assets.store().dir()).entryList(QDir::Files).size()); }

    std::shared_ptr<Folder> work = addFolder("Work");
    ScriptedAssets assets{ImageStore(makeTempDir())};
};

TEST_F(CopyToFolder, TextCardIsCopiedWithItsTitleAndType)
{
    auto link = addCard("https://example.com", ClipType::link);
    EXPECT_EQ(copy(link, work).outcome, Outcome::copied);
    const auto copies = cardsIn(work);
    ASSERT_EQ(copies.size(), 1);
    // A different id shows that a new card was made and the old one not moved.
    EXPECT_NE(copies.first()->id(), link->id());
    EXPECT_EQ(copies.first()->title(), "Title");
    EXPECT_EQ(copies.first()->type(), ClipType::link);
    EXPECT_EQ(copies.first()->canonicalMime(), link->canonicalMime());
}

TEST_F(CopyToFolder, ImageCardGetsBlobFilesOfItsOwn)
{
    auto image = addCard(QString(), ClipType::image);
    image->setCanonicalMime("image/png");
    // The bytes are stored under the original card's id, so finding them under the copy's id below
    // means that they were duplicated.
    ASSERT_TRUE(assets.store().store(smallPng(), image->id(), BlobKind::original));
    EXPECT_EQ(copy(image, work).outcome, Outcome::copied);
    const auto copies = cardsIn(work);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(assets.store().data(copies.first()->id(), BlobKind::original), smallPng());
}

TEST_F(CopyToFolder, RefusalsTable)
{
    auto awaited = addCard(QString(), ClipType::text);
    // Empty content with a blob id stands for a body that has yet to arrive. Copying it now would
    // store an empty card, so the answer is notReady with the card's type.
    awaited->setBlobID("deferred");
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(copy(awaited, work),
              (CardCopyFeedback::FolderCopyResult{Outcome::notReady, ClipType::text}));

    // No content, no blob id and no stored bytes: there is nothing to copy, and this too counts as
    // notReady.
    auto missing = addCard(QString(), ClipType::other);
    EXPECT_EQ(copy(missing, work),
              (CardCopyFeedback::FolderCopyResult{Outcome::notReady, ClipType::other}));

    auto gone = addFolder("Gone");
    // The folder is only marked as deleted and its row remains, so the copy has to look at the
    // mark and not just at whether the folder exists.
    gone->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(copy(addCard("x", ClipType::text), gone).outcome, Outcome::saveFailed);
    EXPECT_TRUE(cardsIn(gone).isEmpty());
}

TEST_F(CopyToFolder, CardDeletedWhileItsBytesLoadLeavesNothingBehind)
{
    auto image = addCard(QString(), ClipType::image);
    assets.gate = std::make_shared<Gate>();
    assets.arrivingBytes = smallPng();
    // Suspends at the gate, so the removal below happens between the start of the copy and the
    // arrival of its bytes.
    auto copying = CardCopyFeedback::copyToFolder(image, work, *context, assets);
    context->remove(image);
    ASSERT_TRUE(context->save().ok());
    assets.gate->open();
    EXPECT_EQ(await(std::move(copying)).outcome, Outcome::cardGone);
    EXPECT_TRUE(cardsIn(work).isEmpty());
    // Bytes that arrived for the deleted card must not stay on disk, where no card would refer to
    // them.
    EXPECT_EQ(blobFiles(), 0);
}

} // namespace

// An image card on disk whose stored representations run past a megabyte, and the window's
// own context, which holds neither its body nor the copy.
struct ImageOnDisk : DiskStore {
    ImageOnDisk()
    {
        context->insert(work);
        auto card = ClipCard::make(QString(), QString(), ClipType::image, inbox);
        card->setFolderID(inbox->id());
        card->setCanonicalMime(QStringLiteral("image/png"));
        // Twice the size that the guard counts as large, so a read of this body on the window's
        // thread would be caught.
        card->setRepresentations(
            {ClipRepresentation{QStringLiteral("image/tiff"), QStringLiteral("public.tiff"),
                                QByteArray(2 * GuiThreadGuard::largeBodyBytes, 't'), false}});
        context->insert(card);
        {
            // Saving so large a body takes a long statement; the guard is lifted for this set-up
            // save only and returns at the end of the block.
            const GuiThreadGuard::AllowLongStatements filling;
            EXPECT_TRUE(context->save().ok());
        }
        id = card->id();
        EXPECT_TRUE(assets.store().store(smallPng(), id, BlobKind::original));
        // Created after the save and on the same container, so it sees the stored card but holds
        // none of the objects made above.
        window = std::make_unique<ModelContext>(context->container());
    }

    CardCopyFeedback::FolderCopyResult copy()
    {
        // The card is fetched the way a window lists it and the folder through the same context,
        // so neither comes from the context that filled the store.
        auto listed = ClipQueries::listedCard(*window, id);
        EXPECT_TRUE(listed.ok() && *listed);
        auto into = ClipQueries::liveFolder(*window, work->id());
        return await(CardCopyFeedback::copyToFolder(*listed, into, *window, assets));
    }
    QList<std::shared_ptr<ClipCard>> copies() const
    {
        const GuiThreadGuard::AllowLargeReads lookingAtWhatWasStored;
        QList<std::shared_ptr<ClipCard>> inWork;
        for (const auto& card : storedCards()) {
            if (card->folderID() == work->id())
                inWork.append(card);
        }
        return inWork;
    }
    int blobFiles() { return int(QDir(assets.store().dir()).entryList(QDir::Files).size()); }

    std::shared_ptr<Folder> work = Folder::make("Work", 1);
    QUuid id;
    std::unique_ptr<ModelContext> window;
    ScriptedAssets assets{ImageStore(makeTempDir())};
};

// The card is read and its copy written apart from the window (the test programs' guard
// fails this test on a read of its representations here). A store another process holds
// past the user's patience gives saveFailed and leaves neither a card nor files behind; a
// free one stores the copy with blob files of its own.
TEST(CopyToFolderOnDisk, ImageCardIsCopiedApartAndABusyStoreLeavesNothing)
{
    ImageOnDisk store;
    const int filesBefore = store.blobFiles();
    {
        // The child process holds the lease until this block ends, so the second copy after it
        // finds the store free.
        ChildProcess holder = holdLeaseInChild(store.configuration.url, StoreLease::writePurpose);
        // Shortens the wait for the lease to 200 ms; the copy gives up after that instead of
        // holding up the test for the usual time.
        ShortUserWritePatience patience(std::chrono::milliseconds(200));
        EXPECT_EQ(store.copy().outcome, Outcome::saveFailed);
        EXPECT_TRUE(store.copies().isEmpty());
        // The original's file is there already, so the count is compared with the one taken before
        // and not with zero.
        EXPECT_EQ(store.blobFiles(), filesBefore);
    }
    EXPECT_EQ(store.copy().outcome, Outcome::copied);
    const auto copies = store.copies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_NE(copies.first()->id(), store.id);
    EXPECT_EQ(copies.first()->type(), ClipType::image);
    EXPECT_EQ(copies.first()->byteSize(), smallPng().size());
    {
        const GuiThreadGuard::AllowLargeReads lookingAtWhatWasStored;
        // The large representation must be carried over too, although the listed card that was
        // passed in did not hold it.
        EXPECT_EQ(copies.first()->representations().size(), 1);
    }
    EXPECT_EQ(store.assets.store().data(copies.first()->id(), BlobKind::original), smallPng());
    // The window's context has nothing left to save, so the copy was not written by way of it.
    EXPECT_FALSE(store.window->hasChanges());
}
