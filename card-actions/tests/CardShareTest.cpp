#include "CardCopyFeedback.h"
#include "CardShareActions.h"

#include "ClipCard.h"
#include "Folder.h"
#include "MemoryPasteboard.h"
#include "ModelContext.h"
#include "ScriptedAssets.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/MemoryStore.h"

#include "AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "MemoryLibrary.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using Kind = CardCopyFeedback::Kind;

namespace {

class CardShare : public ::testing::Test, public MemoryLibrary {
protected:
    std::shared_ptr<ClipCard> addImage(const QString& title)
    {
        auto card = addCard(QString(), ClipType::image, inbox, title);
        card->setCanonicalMime("image/png");
        EXPECT_TRUE(context->save().ok());
        return card;
    }
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    MemoryPasteboard board;
    ScriptedAssets assets{ImageStore(makeTempDir())};
    CardCopyFeedback feedback{board, assets, nullptr};
    QString root = QDir(makeTempDir()).filePath("share-exports");
};

TEST_F(CardShare, ImageIsWrittenUnderItsNameAndCanBeExportedAndCopied)
{
    auto card = addImage("Shot/1");
    ASSERT_TRUE(assets.store().store("png bytes", card->id(), BlobKind::original));

    const auto path = await(feedback.prepareShareFile(card, root));
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(QFileInfo(*path).fileName(), "Shot-1.png");
    EXPECT_EQ(read(*path), "png bytes");
    EXPECT_FALSE(feedback.kind().has_value());

    const QString exported = QDir(makeTempDir()).filePath("chosen.png");
    EXPECT_TRUE(CardShareActions::exportTo(*path, exported));
    EXPECT_EQ(read(exported), "png bytes");

    ASSERT_TRUE(CardShareActions::copyFile(*path, board));
    EXPECT_EQ(board.items().first().data(TypeId::fileUrl), QUrl::fromLocalFile(*path).toEncoded());
}

TEST_F(CardShare, MissingImageShowsShareFailed)
{
    auto card = addImage(QString());
    card->setBlobID("remote");
    ASSERT_TRUE(context->save().ok());
    assets.gate = std::make_shared<Gate>();
    auto preparing = feedback.prepareShareFile(card, root);
    EXPECT_EQ(feedback.kind(), Kind::preparingShare);
    assets.gate->open();
    EXPECT_FALSE(await(std::move(preparing)).has_value());
    EXPECT_EQ(feedback.kindForCard(card->id()), Kind::shareFailed);
}

TEST_F(CardShare, CardDeletedWhileItsFileIsPreparedShowsNothingAndLeavesNoFile)
{
    auto card = addImage("Gone");
    assets.gate = std::make_shared<Gate>();
    assets.arrivingBytes = QByteArray("bytes");
    auto preparing = feedback.prepareShareFile(card, root);
    context->remove(card);
    ASSERT_TRUE(context->save().ok());
    assets.gate->open();
    EXPECT_FALSE(await(std::move(preparing)).has_value());
    EXPECT_FALSE(feedback.kind().has_value());
    EXPECT_FALSE(QFileInfo::exists(
        QDir(root).filePath(card->id().toString(QUuid::WithoutBraces).toUpper() + "/Gone.png")));
}

TEST_F(CardShare, TextCardsHaveNoShareFile)
{
    auto text = ClipCard::make("t", "words", ClipType::text, inbox);
    context->insert(text);
    ASSERT_TRUE(context->save().ok());
    EXPECT_FALSE(await(feedback.prepareShareFile(text, root)).has_value());
}

} // namespace
