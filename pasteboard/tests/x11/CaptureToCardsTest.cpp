/*
 * Follows clipboard content from its X11 owner through to saved cards. For each capture, an owner
 * holds the clipboard while the content is read, turned into pending values and checked against
 * the store; the checked items are then saved into an inbox folder. The tests compare the check,
 * the batch result and the new cards, and for images the stored files as well. The steps are
 * asynchronous and feed each other, so each is awaited before the next begins.
 */
#include "ClipboardCapture.h"

#include "support/CaptureFixtures.h"

#include "AwaitTask.h"
#include "ClipCard.h"
#include "Folder.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "X11Pasteboard.h"
#include "XclipOwner.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::ClipboardCapture;
using pinora::testing::await;

namespace {

// Another program puts something on the clipboard; the capture reads it over X11, makes
// pending cards of it, checks them against the store and saves them into a folder.
class CaptureToCards : public ::testing::Test {
protected:
    struct Captured {
        Check check;
        BatchResult result;
        // The cards this capture added, newest first.
        QList<std::shared_ptr<ClipCard>> cards;
    };

    // New cards are found by comparing the card ids from before and after, so cards left by
    // earlier captures in the same test do not count.
    Captured captureWhileOwned(const QString& target, const QByteArray& bytes)
    {
        const QSet<QUuid> before = liveCardIDs();
        Captured captured;
        {
            // An X11 clipboard holds no data itself: its owner hands the bytes over on request.
            // The owner must therefore live until the read is finished, and the end of this block
            // ends its life before anything is saved.
            pinora::testing::XclipOwner owner(board, target, bytes);
            auto reading = readPasteboard(board);
            auto snapshot = await(std::move(reading));
            EXPECT_TRUE(snapshot.ok()) << target.toStdString();
            // Returns with no cards, so a caller that asserts the number of cards stops there too.
            if (!snapshot.ok())
                return captured;
            auto making = pending(*snapshot);
            auto items = await(std::move(making));
            EXPECT_TRUE(items.ok()) << target.toStdString();
            if (!items.ok())
                return captured;
            auto checking = check(*items, DuplicateScope::everywhere(), *context, assets);
            captured.check = await(std::move(checking));
        }
        // Saving does not depend on the verdict of the check: a duplicate is saved again, and the
        // first test counts on that.
        auto saving = save(captured.check.items, inbox, *context, assets);
        captured.result = await(std::move(saving));
        for (const auto& card : liveCards()) {
            if (!before.contains(card->id()))
                captured.cards.append(card);
        }
        return captured;
    }

    // Cards marked as deleted are left out. The folder order is what puts the newest card first in
    // the captured list, which the tests index by position.
    QList<std::shared_ptr<ClipCard>> liveCards()
    {
        FetchDescriptor<ClipCard> all;
        all.predicate = CardKey::deletedAt.isNull();
        all.sortBy = ClipCard::folderSort();
        return context->fetch(all).value();
    }

    QSet<QUuid> liveCardIDs()
    {
        QSet<QUuid> ids;
        for (const auto& card : liveCards())
            ids.insert(card->id());
        return ids;
    }

    std::shared_ptr<Folder> addFolder(const QString& name)
    {
        auto folder = Folder::make(name, 0);
        context->insert(folder);
        EXPECT_TRUE(context->save().ok());
        return folder;
    }

    // An image card whose blob files are in the image store, holding `original`.
    void expectImageCard(const ClipCard& card, const QByteArray& original)
    {
        EXPECT_EQ(card.type(), ClipType::image);
        EXPECT_EQ(card.content(), QString());
        EXPECT_EQ(card.canonicalMime(), "image/png");
        // Size and stored data are compared with the bytes that were copied, so storing a
        // re-encoded picture would fail here.
        EXPECT_EQ(card.byteSize(), original.size());
        EXPECT_EQ(card.folderID(), inbox->id());
        EXPECT_EQ(assets.store().data(card.id(), BlobKind::original), original);
        EXPECT_TRUE(assets.store().exists(card.id(), BlobKind::thumbnail));
    }

    X11Pasteboard board;
    // Must stay declared ahead of inbox: members are initialised in order of declaration, and
    // addFolder already uses the context to insert and save.
    std::unique_ptr<ModelContext> context = pinora::testing::memoryContext();
    LocalImageCardAssets assets{ImageStore(pinora::testing::makeTempDir("blobs"))};
    std::shared_ptr<Folder> inbox = addFolder("Inbox");
};

TEST_F(CaptureToCards, TextHtmlAndAnImageEachBecomeOneCard)
{
    const auto text = captureWhileOwned("UTF8_STRING", "héllo from xclip");
    EXPECT_EQ(text.check.kind, Check::Kind::unique);
    EXPECT_EQ(text.result, (BatchResult{1, ClipType::text, std::nullopt}));
    ASSERT_EQ(text.cards.size(), 1);
    EXPECT_EQ(text.cards[0]->type(), ClipType::text);
    EXPECT_EQ(text.cards[0]->content(), "héllo from xclip");
    EXPECT_EQ(text.cards[0]->folderID(), inbox->id());

    const QString html = "<p>Some <b>bold</b> words</p>";
    const auto rich = captureWhileOwned("text/html", html.toUtf8());
    EXPECT_EQ(rich.result, (BatchResult{1, ClipType::richText, std::nullopt}));
    ASSERT_EQ(rich.cards.size(), 1);
    EXPECT_EQ(rich.cards[0]->type(), ClipType::richText);
    EXPECT_EQ(rich.cards[0]->content(), html);
    EXPECT_EQ(rich.cards[0]->canonicalMime(), "text/html");
    EXPECT_EQ(rich.cards[0]->canonicalUTI(), TypeId::html);
    // The preview is the text without its tags, while the content keeps the markup.
    EXPECT_EQ(rich.cards[0]->previewText(), "Some bold words");

    const QByteArray png = pinora::testing::pngBytes();
    const auto image = captureWhileOwned("image/png", png);
    EXPECT_EQ(image.result, (BatchResult{1, ClipType::image, std::nullopt}));
    ASSERT_EQ(image.cards.size(), 1);
    expectImageCard(*image.cards[0], png);

    // What is stored already comes back from the check as a duplicate, still whole.
    const auto again = captureWhileOwned("UTF8_STRING", "héllo from xclip");
    EXPECT_EQ(again.check.kind, Check::Kind::duplicate);
    // One earlier card matches, and the check names the folder it is in. The repeat is still
    // saved, so text, HTML, image and the second text make four live cards.
    EXPECT_EQ(again.check.duplicateCount, 1);
    EXPECT_EQ(again.check.existingFolderID, inbox->id());
    EXPECT_EQ(liveCards().size(), 4);
}

TEST_F(CaptureToCards, TwoCopiedImageFilesBecomeTwoImageCards)
{
    const QByteArray first = pinora::testing::imageBytes("PNG", Qt::red);
    const QByteArray second = pinora::testing::imageBytes("PNG", Qt::green);
    // The pictures must differ, or comparing the originals below could not reveal a swapped order.
    ASSERT_NE(first, second);
    const QUrl firstFile = pinora::testing::fileWith("first.png", first);
    const QUrl secondFile = pinora::testing::fileWith("second copy.png", second);
    // One target carries both files as encoded URLs, each ended by CRLF. The space in the second
    // name travels as %20 and has to be decoded before that file can be opened.
    const QByteArray uriList = firstFile.toEncoded() + "\r\n" + secondFile.toEncoded() + "\r\n";

    const auto files = captureWhileOwned("text/uri-list", uriList);
    EXPECT_EQ(files.check.kind, Check::Kind::unique);
    EXPECT_EQ(files.check.items.size(), 2);
    EXPECT_EQ(files.result.added, 2);
    EXPECT_EQ(files.result.problem, std::nullopt);
    ASSERT_EQ(files.cards.size(), 2);
    // Each card is saved in front of the folder, so the second file's card leads.
    expectImageCard(*files.cards[0], second);
    expectImageCard(*files.cards[1], first);
    EXPECT_EQ(files.cards[0]->canonicalUTI(), TypeId::png);
}

} // namespace
