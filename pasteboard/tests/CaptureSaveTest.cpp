/*
 * Tests looking for stored twins of captured items and saving batches of them into a folder.
 * Helpers build pending items, and the fixtures run the asynchronous check and save to their end,
 * then look at the outcome, the stored cards and the blob files on disk. Most tests use a store in
 * memory. The last two use one on disk, because they need a store that another process can hold
 * and work that runs on another thread.
 */
#include "BatchSave.h"
#include "DuplicateCheck.h"

#include "ClipCard.h"
#include "ContentLimits.h"
#include "Folder.h"
#include "ImageCardAssets.h"
#include "ImageUtils.h"
#include "GuiStatementGuard.h"
#include "TestSupport.h"
#include "UniformType.h"
#include "support/CaptureFixtures.h"

#include "AwaitTask.h"
#include "ClipStore.h"
#include "StoreLease.h"
#include "support/LeaseHolder.h"

#include <QThread>

#include <QDir>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;
using namespace pinora::ClipboardCapture;

namespace {

// The clip type is chosen by the caller and not derived from the text, so the same words can be
// stored as a link and looked up as plain text.
Pending textItem(const QString& text, ClipType type = ClipType::text)
{
    return {type, text, std::nullopt, canonicalMime(type), TypeId::utf8PlainText, {}};
}

// Bytes need not match the declared MIME type: by default any bytes are labelled image/png, which
// lets tests use short or oversized filler.
Pending dataItem(QByteArray bytes, ClipType type = ClipType::other, QString mime = "image/png")
{
    return {type, {}, std::move(bytes), std::move(mime), TypeId::png, {}};
}

class CaptureSave : public ::testing::Test {
protected:
    std::shared_ptr<Folder> addFolder(const QString& name)
    {
        auto folder = Folder::make(name, 0);
        context->insert(folder);
        EXPECT_TRUE(context->save().ok());
        return folder;
    }
    QList<std::shared_ptr<ClipCard>> liveCards()
    {
        FetchDescriptor<ClipCard> all;
        all.predicate = CardKey::deletedAt.isNull();
        // Cards marked with a deletion date stay in the store but are left out here.
        return context->fetch(all).value();
    }
    int blobFiles() { return int(QDir(assets.store().dir()).entryList(QDir::Files).size()); }
    Check checkOf(QList<Pending> items, DuplicateScope scope = DuplicateScope::everywhere())
    {
        return await(check(std::move(items), scope, *context, assets));
    }
    BatchResult saveAll(QList<Pending> items, std::shared_ptr<Folder> into)
    {
        return await(save(std::move(items), std::move(into), *context, assets));
    }

    // Must stay declared above inbox, whose initialiser calls addFolder and so already uses this
    // context.
    std::unique_ptr<ModelContext> context = memoryContext();
    LocalImageCardAssets assets{ImageStore(makeTempDir())};
    std::shared_ptr<Folder> inbox = addFolder("Inbox");
};

TEST_F(CaptureSave, CheckFindsStoredTextInScopeOnly)
{
    auto other = addFolder("Other");
    // Stored as a link but looked up as text below, so the twin is found by its content whatever
    // the type.
    ASSERT_EQ(saveAll({textItem("hello", ClipType::link)}, other).added, 1);

    EXPECT_EQ(checkOf({}).kind, Check::Kind::empty);
    const Check twice = checkOf({textItem("hello"), textItem("hello"), textItem("new")});
    EXPECT_EQ(twice.kind, Check::Kind::duplicate);
    // Counts the pasted items that have a twin, not the stored cards: two of the three match the
    // single card.
    EXPECT_EQ(twice.duplicateCount, 2);
    EXPECT_EQ(twice.existingFolderID, other->id());
    EXPECT_EQ(twice.items.size(), 3);

    // The same text is unique when the search is limited to a folder that does not hold it.
    EXPECT_EQ(checkOf({textItem("hello")}, DuplicateScope::folder(inbox->id())).kind,
              Check::Kind::unique);

    // A card marked as deleted no longer makes a twin, although it is still in the store.
    liveCards().first()->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(checkOf({textItem("hello")}).kind, Check::Kind::unique);
}

TEST_F(CaptureSave, DataTwinIsTheNewestEqualBlobElseTheNewestUnreadable)
{
    const QByteArray bytes = "0123456789";
    ASSERT_EQ(saveAll({dataItem(bytes), dataItem("abcdefghij")}, inbox).added, 2);
    const auto cards = liveCards();
    std::shared_ptr<ClipCard> equal, newest;
    // The fetch sets no order, so the cards are told apart by their stored bytes.
    for (const auto& card : cards)
        (assets.store().data(card->id(), BlobKind::original) == bytes ? equal : newest) = card;
    // The card with other bytes becomes the newer one by a minute, so being newest cannot by
    // itself explain a match with the equal card.
    newest->setCreatedAt(equal->createdAt().addSecs(60));
    ASSERT_TRUE(context->save().ok());

    const BlobLoader loader = [this](const QUuid& id) {
        return assets.store().data(id, BlobKind::original);
    };
    auto found = [&](const QByteArray& b, const QString& mime) {
        return await(existingDataCard(b, mime, DuplicateScope::everywhere(), *context, loader));
    };
    EXPECT_EQ(found(bytes, "image/png"), equal);
    // Equal bytes under another MIME type are no twin.
    EXPECT_EQ(found(bytes, "image/gif"), nullptr);

    // With the newest card's blob gone, it is still the twin of bytes nobody else holds.
    assets.store().deleteFiles(newest->id());
    EXPECT_EQ(found(bytes, "image/png"), equal);
    // No readable blob equals these bytes, so the search falls back to the newest card whose blob
    // cannot be read.
    EXPECT_EQ(found("zzzzzzzzzz", "image/png"), newest);
}

TEST_F(CaptureSave, BatchGoesOnPastATooLargeItemAtTheExactLimit)
{
    const BatchResult result =
        saveAll({textItem("one"), dataItem(QByteArray(ImageUtils::maxImageBytes + 1, 'x')),
                 dataItem(QByteArray(ImageUtils::maxImageBytes, 'y'))},
                inbox);
    // Two items were added, of different types, and no single type is reported; the one-item batch
    // below reports its own. The refusal appears both as the batch's outcome and in its list of
    // failures.
    EXPECT_EQ(result, (BatchResult{2,
                                   std::nullopt,
                                   Outcome(Outcome::Kind::imageTooLarge),
                                   {},
                                   {{ClipType::other, Outcome(Outcome::Kind::imageTooLarge)}}}));
    EXPECT_EQ(liveCards().size(), 2);
    // The one file belongs to the item at the limit: text leaves none, and neither does the
    // refused item.
    EXPECT_EQ(blobFiles(), 1);

    EXPECT_EQ(saveAll({textItem("two")}, inbox), (BatchResult{1, ClipType::text, std::nullopt}));
    EXPECT_EQ(saveAll({}, inbox), BatchResult{});
}

TEST_F(CaptureSave, TooLongTextIsRefusedWithoutStoppingTheBatchOrBeingKept)
{
    // Each character is one byte in UTF-8, so this is exactly one byte over the limit.
    const QString tooLong(ContentLimits::maxBytes + 1, QLatin1Char('x'));
    EXPECT_EQ(saveAll({textItem(tooLong), textItem("after")}, inbox),
              (BatchResult{1,
                           ClipType::text,
                           Outcome(Outcome::Kind::contentTooLarge),
                           {},
                           {{ClipType::text, Outcome(Outcome::Kind::contentTooLarge)}}}));
    EXPECT_EQ(liveCards().size(), 1);
}

TEST_F(CaptureSave, DeletedFolderStopsTheBatchAndKeepsWhatWasStored)
{
    ASSERT_EQ(saveAll({textItem("kept")}, inbox).added, 1);
    auto gone = addFolder("Gone");
    gone->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    // Nothing is added and both items come back in the result, so the caller still has them. The
    // card saved earlier in the other folder is untouched.
    EXPECT_EQ(saveAll({textItem("a"), textItem("b")}, gone),
              BatchResult::failed(Outcome::Kind::saveFailed, {textItem("a"), textItem("b")}));
    EXPECT_EQ(liveCards().size(), 1);
}

TEST_F(CaptureSave, FailingSaveLeavesNeitherCardNorBlob)
{
    // Takes the place of the persist step, so the save fails after everything before it has run;
    // no blob may be left without a card.
    const auto refuse = [](ModelContext&) -> Status { return Error{"test", 1, "disk full"}; };
    const Outcome outcome =
        await(saveItem(dataItem(pngBytes(), ClipType::image), inbox, *context, assets, refuse));
    EXPECT_EQ(outcome, Outcome(Outcome::Kind::saveFailed));
    EXPECT_TRUE(liveCards().isEmpty());
    EXPECT_EQ(blobFiles(), 0);
}

TEST_F(CaptureSave, SaveImageTypesByContentAndRefusesUndecodableBytes)
{
    // No MIME type is passed in, so the one checked below must come from the bytes.
    EXPECT_EQ(await(saveImage(pngBytes(), inbox, *context, assets)),
              Outcome::captured(ClipType::image));
    const auto cards = liveCards();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first()->canonicalMime(), "image/png");
    EXPECT_EQ(cards.first()->byteSize(), pngBytes().size());
    // An image card leaves two files, and the count must not change when the undecodable bytes are
    // refused below.
    EXPECT_EQ(blobFiles(), 2);

    EXPECT_EQ(await(saveImage("not an image", inbox, *context, assets)),
              Outcome(Outcome::Kind::imageFailed));
    EXPECT_EQ(liveCards().size(), 1);
    EXPECT_EQ(blobFiles(), 2);
}

TEST(CaptureOutcome, ReadErrorsMapToOutcomesOfTheSameName)
{
    EXPECT_EQ(outcome(ReadError::unsupportedFile), Outcome(Outcome::Kind::unsupportedFile));
    EXPECT_EQ(outcome(ReadError::fileUnreadable), Outcome(Outcome::Kind::fileUnreadable));
    EXPECT_EQ(outcome(ReadError::imageTooLarge), Outcome(Outcome::Kind::imageTooLarge));
    EXPECT_EQ(outcome(ReadError::contentTooLarge), Outcome(Outcome::Kind::contentTooLarge));
    EXPECT_EQ(outcome(ReadError::clipboardUnreadable), Outcome(Outcome::Kind::clipboardUnreadable));
    // Captured outcomes also compare the type, not just the kind.
    EXPECT_NE(Outcome::captured(ClipType::text), Outcome::captured(ClipType::link));
}

// A store on disk, which another process can hold, and a persist step that notes the
// thread it runs on.
// Characters of a text card large enough that comparing it on the GUI thread would take
// that thread well past a frame.
constexpr qsizetype largeTextCharacters = 20 * 1024 * 1024;

class CaptureSaveOnDisk : public ::testing::Test {
protected:
    CaptureSaveOnDisk()
    {
        configuration.url = makeTempDir() + QStringLiteral("/default.store");
        context = std::make_unique<ModelContext>(*ClipStore::makeContainer(configuration));
        // Members are initialised before the constructor's body, so inbox exists here although it
        // is declared last. It is saved at once because other contexts on this store can read only
        // what has been saved.
        context->insert(inbox);
        EXPECT_TRUE(context->save().ok());
    }
    BatchResult saveAll(QList<Pending> items)
    {
        return await(save(std::move(items), inbox, *context, assets));
    }
    Check checkOf(QList<Pending> items)
    {
        return await(check(std::move(items), DuplicateScope::folder(inbox->id()), *context, assets));
    }
    qint64 storedCards() const
    {
        // Opens a new reader for each count, so it sees what is in the store and not the window's
        // unsaved changes. A failure gives -1, which no expected count equals.
        auto reader = ClipStore::makeReadingContext(configuration);
        FetchDescriptor<ClipCard> all;
        auto counted = reader ? (*reader)->fetchCount(all) : Result<qint64>(-1);
        return counted ? *counted : -1;
    }
    int blobFiles() { return int(QDir(assets.store().dir()).entryList(QDir::Files).size()); }

    ModelConfiguration configuration;
    std::unique_ptr<ModelContext> context;
    LocalImageCardAssets assets{ImageStore(makeTempDir())};
    std::shared_ptr<Folder> inbox = Folder::make("Inbox", 0);
};

// The batch's cards are made and saved apart from the window: the persist step runs on
// another thread and the window's context is left without changes. A store another
// process holds past the user's patience stops the batch with every item kept and no file
// left behind.
TEST_F(CaptureSaveOnDisk, ItemsAreSavedOffTheGuiThreadAndKeptWhenTheStoreStaysBusy)
{
    const QList<Pending> items = {dataItem(pngBytes(), ClipType::image), textItem("note")};
    {
        // The lease and the shortened patience last for this block, so the saves after it find the
        // store free. With 200 ms of patience the test does not wait as long as a user would.
        ChildProcess holder = holdLeaseInChild(configuration.url, StoreLease::writePurpose);
        ShortUserWritePatience patience(std::chrono::milliseconds(200));
        EXPECT_EQ(saveAll(items), BatchResult::failed(Outcome::Kind::saveFailed, items));
        EXPECT_EQ(storedCards(), 0);
        EXPECT_EQ(blobFiles(), 0);
    }

    QList<QThread*> persistedOn;
    // The persist step is handed a context of its own, not the fixture's, and notes the thread it
    // runs on before saving.
    const auto persist = [&persistedOn](ModelContext& own) {
        persistedOn.append(QThread::currentThread());
        return own.save();
    };
    for (const Pending& item : items) {
        EXPECT_EQ(await(saveItem(item, inbox, *context, assets, persist)),
                  Outcome::captured(item.type));
    }
    ASSERT_EQ(persistedOn.size(), 2);
    for (QThread* thread : persistedOn)
        EXPECT_NE(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(storedCards(), 2);
    // Both files belong to the image; the note is stored without one.
    EXPECT_EQ(blobFiles(), 2);
    EXPECT_FALSE(context->hasChanges());
}

// Looking for a pasted text's twin compares it with every stored body of the folder, one
// of them many megabytes: that is done over a reader on the pool, and the window's thread
// runs no long statement for it (the test programs fail one). A card the window deleted
// and has not saved yet is no twin there either.
TEST_F(CaptureSaveOnDisk, TwinsAreLookedForOffTheGuiThread)
{
    // Declared first so that the saves and every lookup below run under its watch.
    const FailOnLongGuiStatements watching;
    const QString large(largeTextCharacters, QLatin1Char('x'));
    const QByteArray image = pngBytes();
    ASSERT_EQ(saveAll({textItem(large), textItem("note"), dataItem(image, ClipType::image)}).added,
              3);

    const Check note = checkOf({textItem("note")});
    EXPECT_EQ(note.kind, Check::Kind::duplicate);
    EXPECT_EQ(note.existingFolderID, inbox->id());
    // The second text differs from the stored one only in its last character, so a comparison by
    // length or prefix is not what is tested: the entire body has to match.
    EXPECT_EQ(checkOf({textItem("fresh"), textItem(large + QLatin1Char('y'))}).kind,
              Check::Kind::unique);
    EXPECT_EQ(checkOf({textItem(large)}).duplicateCount, 1);
    // Looked up as type other though stored as an image: the bytes and the MIME type decide.
    EXPECT_EQ(checkOf({dataItem(image)}).duplicateCount, 1);

    FetchDescriptor<ClipCard> byPreview;
    byPreview.predicate = CardKey::previewText == QStringLiteral("note");
    // Fetches the identifier alone, so the card is found without loading whole bodies on the
    // watched thread.
    byPreview.fetchOnly(CardKey::id);
    const auto noteCard = context->fetch(byPreview).value();
    ASSERT_EQ(noteCard.size(), 1);
    // Removed but not saved, so a reader of the store still sees the card; the check must also
    // heed the window's pending deletions.
    context->remove(noteCard.first());
    EXPECT_EQ(checkOf({textItem("note")}).kind, Check::Kind::unique);
    // Undoing the removal makes the card a twin again, which shows that the pending deletion alone
    // had hidden it.
    context->rollback();
    EXPECT_EQ(checkOf({textItem("note")}).kind, Check::Kind::duplicate);
}

} // namespace
