/*
 * Checks that a card's image files live exactly as long as its record. Removals, made through the
 * adapter or straight on the context, stay pending until the adapter saves; only a save that
 * succeeds deletes the files, and until then the ids wait in pendingAssetDeletions. LocalStore
 * bundles a store in memory, a real blob directory and the adapter, and can make removals fail by
 * a trigger. Further tests cover lookups, unsaved records, and folder deletion, which must find
 * its cards by folder id without loading their bodies.
 */
#include "ClipLocalStore.h"

#include "ClipCard.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace pinora;

namespace {

// One store in memory, its blob directory, and an adapter over both.
struct LocalStore {
    LocalStore()
        : context(pinora::testing::memoryContext()),
          images(pinora::testing::makeTempDir(QStringLiteral("blobs"))), store(*context, images)
    {
    }

    // Only inserted; the next save of the context, such as the one in imageCard, stores it.
    std::shared_ptr<Folder> folder(const QString& name = QStringLiteral("Inbox"))
    {
        auto made = Folder::make(name, 0);
        context->insert(made);
        return made;
    }

    // A saved card whose original and thumbnail exist.
    std::shared_ptr<ClipCard> imageCard(const std::shared_ptr<Folder>& in)
    {
        auto card = ClipCard::make(QString(), QString(), ClipType::image, in);
        context->insert(card);
        // The card is stored before its files are written, and the save takes along whatever else
        // is pending in the context.
        EXPECT_TRUE(context->save().ok());
        EXPECT_TRUE(images.store("orig", card->id(), BlobKind::original));
        EXPECT_TRUE(images.store("thumb", card->id(), BlobKind::thumbnail));
        return card;
    }

    // True if even one file is left, so a false result proves that both are gone. The stricter
    // check below is for cards that must have lost nothing.
    bool hasFiles(const QUuid& id) const
    {
        return images.exists(id, BlobKind::original) || images.exists(id, BlobKind::thumbnail);
    }
    bool hasBothFiles(const QUuid& id) const
    {
        return images.exists(id, BlobKind::original) && images.exists(id, BlobKind::thumbnail);
    }
    // A lookup that fails counts as not stored, the same as one that finds nothing.
    bool isStored(const QUuid& id) const
    {
        auto found = store.clip(id);
        return found.ok() && found.value() != nullptr;
    }

    // Makes every save that removes a card fail until allowRemovals().
    void refuseRemovals() const
    {
        // The trigger is TEMP and so belongs to this connection, which is also the one that has to
        // drop it again.
        ASSERT_TRUE(context->container()
                        ->connection()
                        .exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON ClipCard "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                        .ok());
    }
    void allowRemovals() const
    {
        ASSERT_TRUE(
            context->container()->connection().exec(QStringLiteral("DROP TRIGGER refuse")).ok());
    }

    // Members are built in the order declared here, and the adapter is built from the other two,
    // so it has to come last. It is also the first to be destroyed.
    std::unique_ptr<ModelContext> context;
    ImageStore images;
    ClipLocalStore store;
};

// The ways a card can go: by the adapter, behind the adapter's back on the context, or along with
// its folder. Each must lead to the same handling of its files.
enum class Removal { throughAdapter, onContext, withFolder };

} // namespace

class ClipLocalStoreRemoval : public ::testing::TestWithParam<Removal> {
protected:
    // Nothing is saved here. An ASSERT that fails returns from this helper only, not from the test
    // that called it.
    void remove(LocalStore& local, const std::shared_ptr<ClipCard>& card,
                const std::shared_ptr<Folder>& folder)
    {
        switch (GetParam()) {
        case Removal::throughAdapter:
            local.store.deleteClip(card);
            break;
        case Removal::onContext:
            local.context->remove(card);
            break;
        case Removal::withFolder:
            ASSERT_TRUE(local.store.deleteFolder(folder).ok());
            break;
        }
    }
};

TEST_P(ClipLocalStoreRemoval, SavedRemovalTakesTheCardsFilesAndNoOthers)
{
    LocalStore local;
    // Two folders, so that the withFolder route can take one card and leave the other.
    auto doomedFolder = local.folder(QStringLiteral("doomed"));
    auto keptFolder = local.folder(QStringLiteral("kept"));
    auto doomed = local.imageCard(doomedFolder);
    auto kept = local.imageCard(keptFolder);

    remove(local, doomed, doomedFolder);
    ASSERT_TRUE(local.store.save().ok());

    EXPECT_FALSE(local.isStored(doomed->id()));
    EXPECT_FALSE(local.hasFiles(doomed->id()));
    EXPECT_TRUE(local.isStored(kept->id()));
    // Both files are asked for, since losing just the thumbnail of an unrelated card would be a
    // fault too.
    EXPECT_TRUE(local.hasBothFiles(kept->id()));
    EXPECT_TRUE(local.store.pendingAssetDeletions().isEmpty());
}

// The files must outlive a removal that did not reach the store, or the card would come
// back without its image; the next good save catches up.
TEST_P(ClipLocalStoreRemoval, FailedSaveKeepsFilesUntilASaveSucceeds)
{
    LocalStore local;
    auto folder = local.folder();
    auto card = local.imageCard(folder);
    local.refuseRemovals();

    remove(local, card, folder);
    // The trigger aborts the delete, so the record is still in the store and its files must be as
    // well.
    EXPECT_FALSE(local.store.save().ok());
    EXPECT_TRUE(local.hasBothFiles(card->id()));
    // The id stays queued after the failure, which is what lets a later save finish the work.
    EXPECT_TRUE(local.store.pendingAssetDeletions().contains(card->id()));

    local.allowRemovals();
    // The removal is not requested again: the pending one must go through on this save and take
    // the files with it.
    ASSERT_TRUE(local.store.save().ok());
    EXPECT_FALSE(local.isStored(card->id()));
    EXPECT_FALSE(local.hasFiles(card->id()));
    EXPECT_TRUE(local.store.pendingAssetDeletions().isEmpty());
}

// The last case leaves the switch and gets its name from the return after it, so the function
// returns a value on every path.
INSTANTIATE_TEST_SUITE_P(Paths, ClipLocalStoreRemoval,
                         ::testing::Values(Removal::throughAdapter, Removal::onContext,
                                           Removal::withFolder),
                         [](const auto& info) {
                             switch (info.param) {
                             case Removal::throughAdapter:
                                 return "ThroughAdapter";
                             case Removal::onContext:
                                 return "OnContext";
                             case Removal::withFolder:
                                 break;
                             }
                             return "WithFolder";
                         });

TEST(ClipLocalStore, CardInsertedAgainUnderTheSameIdKeepsItsFiles)
{
    LocalStore local;
    auto folder = local.folder();
    auto card = local.imageCard(folder);

    // Removed but not saved, so the files are still there when the new card takes over the id.
    local.store.deleteClip(card);
    auto again = ClipCard::make(QStringLiteral("again"), QString(), ClipType::image, folder);
    // Files are found by card id, so from here on they belong to the new card. Deleting them for
    // the old one would strip it of its image.
    again->setId(card->id());
    local.context->insert(again);
    ASSERT_TRUE(local.store.save().ok());

    EXPECT_TRUE(local.isStored(card->id()));
    EXPECT_TRUE(local.hasBothFiles(card->id()));
    EXPECT_TRUE(local.store.pendingAssetDeletions().isEmpty());
}

TEST(ClipLocalStore, LookupsFindSoftDeletedRecordsAndNothingForUnknownIds)
{
    LocalStore local;
    auto folder = local.folder();
    auto card = ClipCard::make(QStringLiteral("t"), QStringLiteral("c"), ClipType::text, folder);
    local.context->insert(card);
    // A soft deletion only sets a date; the record stays and lookups by id must still return it.
    folder->setDeletedAt(QDateTime::currentDateTimeUtc());
    card->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(local.store.save().ok());

    auto foundFolder = local.store.folder(folder->id());
    auto foundCard = local.store.clip(card->id());
    ASSERT_TRUE(foundFolder.ok());
    ASSERT_TRUE(foundCard.ok());
    // Pointers are compared: the lookup returns the object the context already holds, not a second
    // one for the same record.
    EXPECT_EQ(foundFolder.value(), folder);
    EXPECT_EQ(foundCard.value(), card);

    const QUuid unknown = QUuid::createUuid();
    // Not finding a record is a success with a null pointer, so callers have to check the value as
    // well as the status.
    EXPECT_EQ(local.store.folder(unknown).value(), nullptr);
    EXPECT_EQ(local.store.clip(unknown).value(), nullptr);
}

// Cards are found by folderID, so a card whose folder link was never set goes too; the
// context's own cascade follows the link only.
TEST(ClipLocalStore, DeleteFolderTakesCardsNamingItWithoutAFolderLink)
{
    LocalStore local;
    auto folder = local.folder();
    auto other = local.folder(QStringLiteral("other"));
    auto unlinked = local.imageCard(nullptr);
    // Only the id names the folder; the link stays null, so following links from the folder would
    // miss this card.
    unlinked->setFolderID(folder->id());
    auto bystander = local.imageCard(other);
    ASSERT_TRUE(local.context->save().ok());

    ASSERT_TRUE(local.store.deleteFolder(folder).ok());
    ASSERT_TRUE(local.store.save().ok());

    EXPECT_EQ(local.store.folder(folder->id()).value(), nullptr);
    EXPECT_FALSE(local.isStored(unlinked->id()));
    EXPECT_FALSE(local.hasFiles(unlinked->id()));
    EXPECT_NE(local.store.folder(other->id()).value(), nullptr);
    EXPECT_TRUE(local.isStored(bystander->id()));
}

TEST(ClipLocalStore, DeleteFolderWithoutCardsRemovesOnlyTheFolder)
{
    LocalStore local;
    auto empty = local.folder(QStringLiteral("empty"));
    auto other = local.folder(QStringLiteral("other"));
    auto card = local.imageCard(other);

    ASSERT_TRUE(local.store.deleteFolder(empty).ok());
    // Asked before the save, because a successful save empties the queue and would hide an id
    // wrongly put there.
    EXPECT_TRUE(local.store.pendingAssetDeletions().isEmpty());
    ASSERT_TRUE(local.store.save().ok());

    EXPECT_EQ(local.store.folder(empty->id()).value(), nullptr);
    EXPECT_NE(local.store.folder(other->id()).value(), nullptr);
    EXPECT_TRUE(local.isStored(card->id()));
    EXPECT_TRUE(local.hasBothFiles(card->id()));
}

// The sync engine inserts a record and looks it up again before its round saves.
TEST(ClipLocalStore, LookupsAndFolderDeletionSeeRecordsInsertedButNotSaved)
{
    LocalStore local;
    auto folder = local.folder();
    auto card = ClipCard::make(QStringLiteral("t"), QStringLiteral("c"), ClipType::text, folder);
    local.context->insert(card);

    // Neither record has been saved, so both must be found among the context's pending inserts.
    EXPECT_EQ(local.store.folder(folder->id()).value(), folder);
    EXPECT_EQ(local.store.clip(card->id()).value(), card);

    // From here the folder is stored and its card is not, so deleting the folder has to look at
    // pending cards as well as stored ones.
    auto saved = local.folder(QStringLiteral("saved"));
    ASSERT_TRUE(local.context->save().ok());
    auto unsaved = ClipCard::make(QStringLiteral("u"), QString(), ClipType::image, saved);
    local.context->insert(unsaved);
    // A file can exist before its card is saved, so dropping the unsaved card must clean it up
    // too.
    ASSERT_TRUE(local.images.store("orig", unsaved->id(), BlobKind::original));
    ASSERT_TRUE(local.store.deleteFolder(saved).ok());
    EXPECT_TRUE(local.store.pendingAssetDeletions().contains(unsaved->id()));
    ASSERT_TRUE(local.store.save().ok());
    EXPECT_FALSE(local.isStored(unsaved->id()));
    EXPECT_FALSE(local.hasFiles(unsaved->id()));
}

namespace {

// Trace callback for SQLite: the second argument is the list handed over at registration, the
// fourth the statement's text, which is copied into the list.
int recordStatement(unsigned, void* context, void*, void* sql)
{
    static_cast<QStringList*>(context)->append(QString::fromUtf8(static_cast<const char*>(sql)));
    return 0;
}

} // namespace

TEST(ClipLocalStore, DeleteFolderReadsOnlyTheIdsOfItsCards)
{
    LocalStore local;
    auto folder = local.folder();
    QList<QUuid> ids;
    {
        for (int i = 0; i < 3; ++i) {
            auto card = local.imageCard(folder);
            // Each card gets 1 << 20 = 1,048,576 bytes here and 1000 characters of content, the
            // kind of data that deleting a folder has no reason to read.
            card->setRepresentationsData(QByteArray(1 << 20, 'x'));
            card->setContent(QString(1000, QLatin1Char('y')));
            ids.append(card->id());
        }
        // Covers the save below, which writes large values and may run long; the deletion under
        // test runs without the allowance.
        const GuiThreadGuard::AllowLongStatements filling;
        ASSERT_TRUE(local.context->save().ok());
    }
    // A context that holds none of the cards yet, as the sync engine's would.
    ModelContext fresh(local.context->container());
    // A second adapter over the same blob directory, so the files it deletes are the ones the
    // fixture checks for.
    ClipLocalStore store(fresh, local.images);
    // Fetched before tracing starts, so that the statements recorded are those of the deletion
    // alone.
    auto found = store.folder(folder->id());
    ASSERT_TRUE(found.ok() && found.value());

    QStringList statements;
    // Both contexts use the same container, so tracing its connection catches what the new adapter
    // runs.
    sqlite3* db = local.context->container()->connection().handle();
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, recordStatement, &statements);
    const Status deleted = store.deleteFolder(found.value());
    // Tracing ends before the save, whose statements are not restricted, and before the list it
    // writes to goes out of scope.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);

    ASSERT_TRUE(deleted.ok());
    // With nothing recorded the loop below would pass without having checked anything.
    EXPECT_FALSE(statements.isEmpty());
    for (const QString& sql : std::as_const(statements)) {
        EXPECT_FALSE(sql.contains(QStringLiteral("representationsData"))) << sql.toStdString();
        // A plain search in the SQL text, so any statement that so much as mentions the word
        // fails, whether it reads the column or not.
        EXPECT_FALSE(sql.contains(QStringLiteral("content"))) << sql.toStdString();
    }
    ASSERT_TRUE(store.save().ok());
    // The fixture asks through the first context, so the removal made by the second must show
    // there too.
    for (const QUuid& id : ids) {
        EXPECT_FALSE(local.isStored(id));
        EXPECT_FALSE(local.hasFiles(id));
    }
}
