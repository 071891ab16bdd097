#include "CardCopyFeedback.h"

#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"
#include "ScriptedAssets.h"
#include "TestImages.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include "AwaitTask.h"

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
    EXPECT_NE(copies.first()->id(), link->id());
    EXPECT_EQ(copies.first()->title(), "Title");
    EXPECT_EQ(copies.first()->type(), ClipType::link);
    EXPECT_EQ(copies.first()->canonicalMime(), link->canonicalMime());
}

TEST_F(CopyToFolder, ImageCardGetsBlobFilesOfItsOwn)
{
    auto image = addCard(QString(), ClipType::image);
    image->setCanonicalMime("image/png");
    ASSERT_TRUE(assets.store().store(smallPng(), image->id(), BlobKind::original));
    EXPECT_EQ(copy(image, work).outcome, Outcome::copied);
    const auto copies = cardsIn(work);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(assets.store().data(copies.first()->id(), BlobKind::original), smallPng());
}

TEST_F(CopyToFolder, RefusalsTable)
{
    auto awaited = addCard(QString(), ClipType::text);
    awaited->setBlobID("deferred");
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(copy(awaited, work),
              (CardCopyFeedback::FolderCopyResult{Outcome::notReady, ClipType::text}));

    auto missing = addCard(QString(), ClipType::other);
    EXPECT_EQ(copy(missing, work),
              (CardCopyFeedback::FolderCopyResult{Outcome::notReady, ClipType::other}));

    auto gone = addFolder("Gone");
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
    auto copying = CardCopyFeedback::copyToFolder(image, work, *context, assets);
    context->remove(image);
    ASSERT_TRUE(context->save().ok());
    assets.gate->open();
    EXPECT_EQ(await(std::move(copying)).outcome, Outcome::cardGone);
    EXPECT_TRUE(cardsIn(work).isEmpty());
    EXPECT_EQ(blobFiles(), 0);
}

} // namespace
