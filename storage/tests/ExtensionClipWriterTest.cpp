/*
 * Exercises the save path of ExtensionClipWriter against the real shared store, blob files and
 * defaults of the app group, so these tests share state on disk and across processes. A test
 * prepares folders through a context of its own, lets the writer save a card, then reads the
 * result back through a separate context, so only what was really stored can satisfy it.
 * Announcements counts the signals of a save, and two child roles let another process either hear
 * those signals or hold the write lease. Listeners and children must be ready before the save, and
 * leftover signals drained before counting starts.
 */
#include "ExtensionClipWriter.h"

#include "AppGroup.h"
#include "ClipCard.h"
#include "GuiThreadWaits.h"
#include "ClipCreation.h"
#include "ClipStore.h"
#include "CrossProcessSignals.h"
#include "DefaultsSuite.h"
#include "Folder.h"
#include "ImageStore.h"
#include "LibraryChanges.h"
#include "StarterFolders.h"
#include "StoreWrite.h"
#include "SyncPreferences.h"
#include "TestSupport.h"
#include "WidgetRefresh.h"
#include "support/ChildOutput.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

using namespace pinora;

namespace {

// The tests and the child that takes the lease both build the configuration from the same app
// group identifier. That is how two processes meet on one store and one lease.
ModelConfiguration sharedStore()
{
    return ClipStore::configuration(AppGroup::identifier);
}

// Counts, in this process, the library-changed posts and the widget reloads it hears.
struct Announcements {
    // Members are initialised before this body runs, so context is already a live QObject here.
    // The connection to it ends when it is destroyed, which keeps the lambda from using this
    // object after its end.
    Announcements()
    {
        LibraryChanges::observe();
        QObject::connect(&LibraryChanges::instance(), &LibraryChanges::changed, &context,
                         [this] { ++libraryChanges; });
        CrossProcessSignals::observe(WidgetRefresh::reloadSignalName(), &context,
                                     [this] { ++widgetReloads; });
    }
    // Waits for the first of each, then long enough to catch a duplicate.
    void settle()
    {
        // Both counts must leave zero within 5000 ms. On a timeout the wait simply ends, and the
        // caller notices through the counts, which then still hold a zero.
        pinora::testing::waitUntil([this] { return libraryChanges > 0 && widgetReloads > 0; },
                                   5000);
        // A second signal for the same save would arrive after the condition above is already met.
        // Without these extra 300 ms a duplicate could go uncounted.
        pinora::testing::runEventsFor(300);
    }
    QObject context;
    int libraryChanges = 0;
    int widgetReloads = 0;
};

// Child: hears the announcements of a save made by another process, exits with
// 10 × library changes + widget reloads.
int countAnnouncements(const QStringList&)
{
    Announcements heard;
    // Printed only once the observers are in place, because the parent saves as soon as it reads
    // this word. Announcing earlier could let the save's signals pass unheard.
    std::printf("ready\n");
    // Standard output is buffered when it goes to a pipe, so without the flush the word would stay
    // in this process while the parent waits for it.
    std::fflush(stdout);
    heard.settle();
    // Packs both counts into one exit code: one of each gives 11, a doubled library change gives
    // 21, a doubled reload gives 12, and silence gives 0.
    return heard.libraryChanges * 10 + heard.widgetReloads;
}
PINORA_CHILD_ROLE("count-announcements", countAnnouncements);

// Child: holds the shared store's "write" lease until killed.
int holdWriteLease(const QStringList&)
{
    // The lease lasts as long as the callback runs, and the callback announces "locked" from
    // inside it. A parent that has read the word therefore knows that the lease is taken.
    StoreWrite::withLock(sharedStore(), [] { pinora::testing::announceAndWait("locked"); });
    return 0;
}
PINORA_CHILD_ROLE("writer-hold-write-lease", holdWriteLease);

// The card is made without a folder, so any folder found on it later was chosen by the writer.
// Tests about images or bytes pass empty content in place of the default "x".
std::shared_ptr<ClipCard> newCard(ClipType type, const QString& content = QStringLiteral("x"))
{
    return ClipCard::make(QStringLiteral("from the share sheet"), content, type, nullptr);
}

// Each test starts from an empty app group: no store, no blobs, no marker, no seed record.
//
// The writer is what extension processes call, from any thread, and it takes the store's
// "write" lease the blocking way; the tests drive it from their own thread.
class ExtensionClipWriterTest : public ::testing::Test {
protected:
    // As a member it is set up before the constructor body, so it already covers the store
    // deletion there, and it stays in force until the test object is destroyed.
    GuiThreadWaits::AllowWaits workerSide;

    ExtensionClipWriterTest()
    {
        // These four pieces of state live in different places, so deleting the store files alone
        // is not enough. A sign-out marker left behind would refuse the saves of later tests, and
        // an old seed record would break the check that a library with folders is not seeded.
        EXPECT_TRUE(ClipStore::deleteStoreFiles(sharedStore()).ok());
        ImageStore::shared().deleteAll();
        EXPECT_TRUE(SyncPreferences::setPendingSignOut(std::nullopt).ok());
        AppGroup::defaults().remove(StarterFolders::cardIDsKey);
        AppGroup::defaults().remove(StarterFolders::foldersKey);
        // Announcements of earlier tests may still be on their way.
        pinora::testing::runEventsFor(300);
    }

    // Folders saved into the shared store, in the order given.
    QList<std::shared_ptr<Folder>> makeFolders(const QList<std::pair<QString, qint64>>& made,
                                               const QList<int>& deleted = {})
    {
        // Opening the container creates the store if the fixture has just deleted it. It is local
        // to this helper, so the writer later opens the store for itself.
        auto container = ClipStore::makeContainer(sharedStore());
        EXPECT_TRUE(container.ok());
        ModelContext context(*container);
        QList<std::shared_ptr<Folder>> folders;
        for (const auto& [name, order] : made) {
            // The returned list keeps the order of the argument, not the sort order, and the
            // indexes in deleted refer to that same order. With Later, First and Gone, index 2 is
            // Gone although its sort order is the lowest.
            folders.append(Folder::make(name, order));
            context.insert(folders.last());
        }
        for (int index : deleted)
            folders[index]->setDeletedAt(QDateTime::currentDateTimeUtc());
        // Everything is saved at once, deletion marks included, so the store never holds a folder
        // as live that the test wants deleted.
        EXPECT_TRUE(context.save().ok());
        return folders;
    }

    // What the store holds now, seen by a reader of its own.
    struct Stored {
        // The reading context is kept beside the objects it fetched, so it lives as long as this
        // value does.
        QList<std::shared_ptr<Folder>> liveFolders;
        QList<std::shared_ptr<ClipCard>> cards;
        std::unique_ptr<ModelContext> reader;

        std::shared_ptr<ClipCard> card(const QUuid& id) const
        {
            // Gives a null pointer when the card is absent, which lets a test ask whether a
            // refused card stayed out of the store.
            for (const auto& card : cards) {
                if (card->id() == id)
                    return card;
            }
            return nullptr;
        }
    };
    static Stored stored()
    {
        Stored out;
        // If no reading context can be made, the result stays empty instead of failing the test.
        // Checks that expect cards will notice this, while checks that expect none cannot tell it
        // from an empty store.
        auto reader = ClipStore::makeReadingContext(sharedStore());
        if (!reader)
            return out;
        out.reader = std::move(*reader);
        out.liveFolders = Folder::live(*out.reader);
        // No filter is set, so a card filed in the wrong folder still shows up in the list and in
        // its size. The folder sort makes index 0 the front card when all cards share one folder.
        FetchDescriptor<ClipCard> all;
        all.sortBy = ClipCard::folderSort();
        out.cards = out.reader->fetch(all).value();
        return out;
    }

    static void writeBlob(const QUuid& id, BlobKind kind)
    {
        // A failed ASSERT returns from this helper only. The test is marked as failed but carries
        // on with its next statement.
        ASSERT_TRUE(ImageStore::shared().store("bytes", id, kind));
    }
    static bool hasBlobs(const QUuid& id)
    {
        // Either file is enough for true, so expecting false demands that both the original and
        // the thumbnail are gone.
        return ImageStore::shared().exists(id, BlobKind::original) ||
               ImageStore::shared().exists(id, BlobKind::thumbnail);
    }
};

} // namespace

// Asks for B, the second folder, because a writer that ignored the request would fall back to A
// and be caught. The earlier card is there to give the new one something to land in front of.
TEST_F(ExtensionClipWriterTest, SavedCardLandsInFrontOfTheAskedFolderMarkedForUpload)
{
    const auto folders = makeFolders({{QStringLiteral("A"), 0}, {QStringLiteral("B"), 1}});
    const auto earlier = newCard(ClipType::text, QStringLiteral("earlier"));
    ASSERT_TRUE(ExtensionClipWriter::save(earlier, folders[1]->id()).ok());
    // The earlier save's own announcements must not be counted below.
    pinora::testing::runEventsFor(300);

    // Listening starts after the earlier save has been drained and before the new save, so exactly
    // one save falls inside the counting window.
    Announcements heard;
    const auto card = newCard(ClipType::text, QStringLiteral("shared text"));
    const Status saved = ExtensionClipWriter::save(card, folders[1]->id());
    ASSERT_TRUE(saved.ok()) << saved.error().message.toStdString();
    heard.settle();
    // Checks for exactly one, not at least one: settle has waited past the first signals, so a
    // save that announced itself twice would show 2 here.
    EXPECT_EQ(heard.libraryChanges, 1);
    EXPECT_EQ(heard.widgetReloads, 1);

    const Stored now = stored();
    ASSERT_EQ(now.cards.size(), 2);
    EXPECT_EQ(now.cards[0]->id(), card->id());
    EXPECT_EQ(now.cards[1]->id(), earlier->id());
    const auto kept = now.card(card->id());
    EXPECT_EQ(kept->folderID(), folders[1]->id());
    EXPECT_TRUE(kept->extensionUploadPending());
    EXPECT_TRUE(kept->needsSync());
    EXPECT_EQ(kept->content(), QStringLiteral("shared text"));
    EXPECT_EQ(kept->previewText(), QStringLiteral("shared text"));
    // A library that had folders is not seeded.
    EXPECT_EQ(now.liveFolders.size(), 2);
    // Seeding would have written the starter card IDs to the defaults. Their absence, together
    // with the folder count of 2, shows that it did not run.
    EXPECT_FALSE(AppGroup::defaults().array(StarterFolders::cardIDsKey));
}

// Needs a real second process, since the in-process counters cannot show that a signal crosses the
// process boundary.
TEST_F(ExtensionClipWriterTest, SaveIsAnnouncedOnceToAnotherProcess)
{
    makeFolders({{QStringLiteral("A"), 0}});
    pinora::testing::ChildProcess child(
        pinora::testing::startChild(QStringLiteral("count-announcements")));
    // The save must wait for this word. A child still starting up would miss the signals and exit
    // with 0.
    ASSERT_TRUE(pinora::testing::readUntil(*child, "ready").contains("ready"));
    ASSERT_TRUE(ExtensionClipWriter::save(newCard(ClipType::text), std::nullopt).ok());
    ASSERT_TRUE(child->waitForFinished(20000));
    // One library change and one widget reload give 10 × 1 + 1 = 11. Any loss or duplicate changes
    // the code.
    EXPECT_EQ(child->exitCode(), 11);
}

// Gone has the lowest sort order, 0, but is deleted, so First with order 1 must win over Later
// with 5. First is not the first one made either, so picking by creation order would fail as well.
TEST_F(ExtensionClipWriterTest, CardWithoutAUsableFolderGoesToTheFirstLiveOne)
{
    const auto folders = makeFolders(
        {{QStringLiteral("Later"), 5}, {QStringLiteral("First"), 1}, {QStringLiteral("Gone"), 0}},
        {2});
    struct Case {
        const char* name;
        std::optional<QUuid> folderID;
    };
    const QList<Case> cases = {
        {"no folder asked", std::nullopt},
        {"unknown folder", QUuid::createUuid()},
        {"deleted folder", folders[2]->id()},
    };
    // The cards of earlier rows stay in the store, which is why each row looks up its own card by
    // ID instead of relying on a count or a position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto card = newCard(ClipType::text);
        ASSERT_TRUE(ExtensionClipWriter::save(card, c.folderID).ok());
        EXPECT_EQ(stored().card(card->id())->folderID(), folders[1]->id());
    }
}

// No folders are made beforehand, so the writer has to create the starter folders before it can
// file the card. The new card must lead the first of them, ahead of the starter cards.
TEST_F(ExtensionClipWriterTest, EmptyLibraryIsSeededBeforeTheCardIsFiled)
{
    const auto card = newCard(ClipType::link, QStringLiteral("https://example.com"));
    ASSERT_TRUE(ExtensionClipWriter::save(card, std::nullopt).ok());

    const Stored now = stored();
    ASSERT_EQ(now.liveFolders.size(), 2);
    EXPECT_EQ(now.liveFolders[0]->name(), StarterFolders::folderNames()[0]);
    // Six starter cards plus the saved one make seven.
    ASSERT_EQ(now.cards.size(), 7);
    EXPECT_EQ(now.cards[0]->id(), card->id());
    EXPECT_EQ(now.cards[0]->folderID(), now.liveFolders[0]->id());
    const QList<QUuid> starters = StarterFolders::starterCardIDs();
    EXPECT_EQ(starters.size(), 6);
    // The seed record must name starter cards only. The user's own card must not be counted among
    // them, even though the same save brought both in.
    EXPECT_FALSE(starters.contains(card->id()));
    EXPECT_TRUE(StarterFolders::starterFolders().contains(now.liveFolders[0]->id()));
}

TEST_F(ExtensionClipWriterTest, PendingSignOutRefusesTheCardAndTellsNobody)
{
    makeFolders({{QStringLiteral("A"), 0}});
    // The fixture cleared this marker with nullopt, so this call alone is what makes the writer
    // refuse. A folder exists, which rules out a missing one as the reason.
    ASSERT_TRUE(SyncPreferences::setPendingSignOut(QString()).ok());
    Announcements heard;

    const auto text = newCard(ClipType::text);
    const Status saved = ExtensionClipWriter::save(text, std::nullopt);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(ExtensionClipWriter::failure(saved.error()),
              ExtensionClipWriter::Failure::accountReset);

    const auto image = newCard(ClipType::image, {});
    // The image path has bytes to deal with as well as a card. Whether or not they reach the disk
    // on the way, none may remain once the save is refused.
    const Status savedImage = ExtensionClipWriter::saveImage(image, "orig", "thumb", std::nullopt);
    ASSERT_FALSE(savedImage.ok());
    EXPECT_EQ(ExtensionClipWriter::failure(savedImage.error()),
              ExtensionClipWriter::Failure::accountReset);
    EXPECT_FALSE(hasBlobs(image->id()));

    EXPECT_TRUE(stored().cards.isEmpty());
    // Nothing is expected to arrive, so there is no event to wait for. A fixed pause gives a wrong
    // signal time to show up, while settle would use up its full 5000 ms first.
    pinora::testing::runEventsFor(300);
    EXPECT_EQ(heard.libraryChanges, 0);
    EXPECT_EQ(heard.widgetReloads, 0);
}

// Calls save directly, with the blob files put in place by the test, to cover the check that runs
// before a card is stored. An image needs both files, other data and unknown types need the
// original, and text needs neither.
TEST_F(ExtensionClipWriterTest, CardsThatKeepBytesNeedTheirBlobFiles)
{
    makeFolders({{QStringLiteral("A"), 0}});
    struct Case {
        const char* name;
        QString rawType;
        bool original;
        bool thumbnail;
        bool saves;
    };
    const QList<Case> cases = {
        {"image with both files", QStringLiteral("image"), true, true, true},
        {"image without thumbnail", QStringLiteral("image"), true, false, false},
        {"image without original", QStringLiteral("image"), false, true, false},
        {"other with its original", QStringLiteral("other"), true, false, true},
        {"other without original", QStringLiteral("other"), false, false, false},
        {"unknown type without original", QStringLiteral("hologram"), false, true, false},
        {"unknown type with its original", QStringLiteral("hologram"), true, false, true},
        {"text needs nothing", QStringLiteral("text"), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto card = newCard(ClipType::text, {});
        // Setting the raw value allows a type such as "hologram" that ClipType has no value for.
        // Such a card follows the rule for other data: a thumbnail alone is refused, an original
        // alone is accepted.
        card->setTypeRawValue(c.rawType);
        if (c.original)
            writeBlob(card->id(), BlobKind::original);
        if (c.thumbnail)
            writeBlob(card->id(), BlobKind::thumbnail);
        const Status saved = ExtensionClipWriter::save(card, std::nullopt);
        EXPECT_EQ(saved.ok(), c.saves);
        if (!saved.ok()) {
            EXPECT_EQ(ExtensionClipWriter::failure(saved.error()),
                      ExtensionClipWriter::Failure::missingAsset);
        }
        // Compares the store with the returned status, so a call that reports failure but still
        // stores the card is caught, and so is the reverse.
        EXPECT_EQ(stored().card(card->id()) != nullptr, c.saves);
    }
}

// The two byte strings differ, so files written to each other's place would be noticed.
TEST_F(ExtensionClipWriterTest, SaveImageWritesBothFilesThenTheCard)
{
    makeFolders({{QStringLiteral("A"), 0}});
    const auto card = newCard(ClipType::image, {});
    ASSERT_TRUE(ExtensionClipWriter::saveImage(card, "original", "thumb", std::nullopt).ok());
    EXPECT_EQ(ImageStore::shared().data(card->id(), BlobKind::original), QByteArray("original"));
    EXPECT_EQ(ImageStore::shared().data(card->id(), BlobKind::thumbnail), QByteArray("thumb"));
    const auto kept = stored().card(card->id());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->extensionUploadPending());
}

// Covers a failure halfway through: one file is already written when the other cannot be, so the
// writer has to take the first one back.
TEST_F(ExtensionClipWriterTest, FailedBlobWriteLeavesNoFileAndNoCard)
{
    makeFolders({{QStringLiteral("A"), 0}});
    const auto card = newCard(ClipType::image, {});
    // A directory where the thumbnail should go: the original is written, the thumbnail not.
    ASSERT_TRUE(QDir().mkpath(ImageStore::shared().path(card->id(), BlobKind::thumbnail)));

    const Status saved = ExtensionClipWriter::saveImage(card, "original", "thumb", std::nullopt);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(ExtensionClipWriter::failure(saved.error()),
              ExtensionClipWriter::Failure::missingAsset);
    // Asks about the original alone, because the directory the test made still occupies the
    // thumbnail's path.
    EXPECT_FALSE(ImageStore::shared().exists(card->id(), BlobKind::original));
    EXPECT_TRUE(stored().cards.isEmpty());
}

// The failure here comes after the image bytes have been dealt with, from the card itself. The
// error must still be readable as a ClipCreation failure, so the caller learns the real cause
// instead of a general one.
TEST_F(ExtensionClipWriterTest, CardCreationFailureComesBackAndRemovesTheBlobs)
{
    makeFolders({{QStringLiteral("A"), 0}});
    const auto card = newCard(ClipType::image, {});
    // Thirty million ASCII letters take 30,000,000 bytes in UTF-8, which is over the content
    // limit. The content is set after the card is made, so the refusal has to come from the save.
    card->setContent(QString(30'000'000, QLatin1Char('a')));
    const Status saved = ExtensionClipWriter::saveImage(card, "original", "thumb", std::nullopt);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(ClipCreation::failure(saved.error()), ClipCreation::Failure::contentTooLarge);
    EXPECT_FALSE(hasBlobs(card->id()));
    EXPECT_TRUE(stored().cards.isEmpty());
}

TEST_F(ExtensionClipWriterTest, BusyLeaseWritesNothing)
{
    makeFolders({{QStringLiteral("A"), 0}});
    pinora::testing::ChildProcess holder(
        pinora::testing::startChild(QStringLiteral("writer-hold-write-lease")));
    // Going on before the child reports the lease would let the save succeed now and then, and the
    // test would depend on timing.
    ASSERT_TRUE(pinora::testing::readUntil(*holder, "locked").contains("locked"));

    Announcements heard;
    const auto card = newCard(ClipType::image, {});
    const Status saved = ExtensionClipWriter::saveImage(card, "original", "thumb", std::nullopt);
    ASSERT_FALSE(saved.ok());
    // The lease error must arrive unchanged. A caller can then tell a busy store, where a later
    // try may work, from a card that is refused for good.
    EXPECT_EQ(saved.error(), posixError(EBUSY));
    EXPECT_FALSE(hasBlobs(card->id()));
    holder.reset();
    EXPECT_TRUE(stored().cards.isEmpty());
    pinora::testing::runEventsFor(300);
    EXPECT_EQ(heard.libraryChanges, 0);
    EXPECT_EQ(heard.widgetReloads, 0);
}
