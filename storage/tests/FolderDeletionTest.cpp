/*
 * Checks how deleting a folder treats its cards, in both the bin mode and the permanent one.
 * Library sets up a saved store in memory with one card per case; a test calls
 * FolderDeletion::remove and then compares the objects it still holds, the stored records and the
 * image files. The tests pin down two saves in a fixed order, the first writing deletion marks and
 * the second removing records, with image files going last. The failure tests stop one of the two
 * saves with a database trigger and check what is left.
 */
#include "FolderDeletion.h"

#include "ClipCard.h"
#include "ClipLocalStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Lies well in the past, so a value greater than t0 shows that deletion touched the record and an
// equal one that it did not.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A folder holding one card of each kind that deletion tells apart, beside a folder that
// must come through untouched.
struct Library {
    // The member order matters: the store is built from the context and images, and the folders
    // and cards below insert into the context while they are initialised.
    std::unique_ptr<ModelContext> context = pinora::testing::memoryContext();
    ImageStore images{pinora::testing::makeTempDir(QStringLiteral("blobs"))};
    ClipLocalStore store{*context, images};

    std::shared_ptr<Folder> doomed = folder(QStringLiteral("doomed"));
    std::shared_ptr<Folder> bystander = folder(QStringLiteral("bystander"));
    // Changed and perhaps on the backend: survives as a deletion record.
    std::shared_ptr<ClipCard> kept = card(doomed, true, true);
    // Synced already: nothing left to tell the backend.
    std::shared_ptr<ClipCard> synced = card(doomed, false, true);
    // Never left this device.
    std::shared_ptr<ClipCard> local = card(doomed, true, false, ClipType::image);
    // Already in the bin at t0 and never on the backend, so it has to vanish without becoming a
    // deletion record.
    std::shared_ptr<ClipCard> binned = card(doomed, true, false, ClipType::text, t0);
    std::shared_ptr<ClipCard> other = card(bystander, true, true);

    Library()
    {
        // Saving here makes this the state a failed deletion falls back to, and leaves no pending
        // change that hasChanges() could report later.
        EXPECT_TRUE(context->save());
        EXPECT_TRUE(images.store("orig", local->id(), BlobKind::original));
    }

    std::shared_ptr<Folder> folder(const QString& name)
    {
        auto made = Folder::make(name, 0);
        made->setUpdatedAt(t0);
        // A new folder starts with needsSync set; clearing it means a true value later can come
        // only from the deletion.
        made->setNeedsSync(false);
        context->insert(made);
        return made;
    }

    std::shared_ptr<ClipCard> card(const std::shared_ptr<Folder>& in, bool needsSync,
                                   bool serverKnown, ClipType type = ClipType::text,
                                   std::optional<QDateTime> deletedAt = std::nullopt)
    {
        auto made = ClipCard::make({}, QStringLiteral("x"), type, in);
        made->setUpdatedAt(t0);
        made->setNeedsSync(needsSync);
        made->setServerKnown(serverKnown);
        made->setDeletedAt(deletedAt);
        context->insert(made);
        return made;
    }

    // Looks a record up by id through the context. A failed fetch gives null just as a missing
    // record does.
    template <typename Model, typename Row>
    std::shared_ptr<Model> stored(const ModelKey<Row, QUuid>& key, const QUuid& id) const
    {
        FetchDescriptor<Model> d;
        d.predicate = key == id;
        auto found = context->fetch(d);
        return found && !found->isEmpty() ? found->first() : nullptr;
    }
    bool isStored(const std::shared_ptr<ClipCard>& c) const
    {
        return stored<ClipCard>(CardKey::id, c->id()) != nullptr;
    }
    bool isStored(const std::shared_ptr<Folder>& f) const
    {
        return stored<Folder>(FolderKey::id, f->id()) != nullptr;
    }

    // Makes a chosen kind of statement on one table fail with the text "refused", for example
    // UPDATE on Folder. SQLite runs the trigger per affected row, so a statement that touches no
    // row still succeeds, and a TEMP trigger ends with its connection.
    void refuse(const char* when, const char* table) const
    {
        ASSERT_TRUE(context->container()->connection().exec(
            QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE %1 ON %2 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                .arg(QLatin1String(when), QLatin1String(table))));
    }
};

} // namespace

class FolderDeletionModes : public ::testing::TestWithParam<bool> {};

TEST_P(FolderDeletionModes, KeepsOnlyWhatTheBackendMustStillLearn)
{
    const bool permanently = GetParam();
    Library lib;
    ASSERT_TRUE(FolderDeletion::remove({lib.doomed}, lib.store, permanently));

    EXPECT_FALSE(lib.isStored(lib.synced));
    EXPECT_FALSE(lib.isStored(lib.local));
    EXPECT_FALSE(lib.isStored(lib.binned));
    EXPECT_FALSE(lib.images.exists(lib.local->id(), BlobKind::original));

    // Removing a folder record takes its cards along, so this card must be out of the folder
    // before a permanent deletion drops the record. The relation and the separate folderID both
    // have to be cleared.
    ASSERT_TRUE(lib.isStored(lib.kept));
    EXPECT_EQ(lib.kept->folder(), nullptr);
    EXPECT_EQ(lib.kept->folderID(), std::nullopt);
    EXPECT_TRUE(lib.kept->deletedAt());
    EXPECT_GT(lib.kept->updatedAt(), t0);
    EXPECT_TRUE(lib.kept->needsSync());

    // The folder record stays in bin mode, marked and waiting for sync, and goes in permanent
    // mode.
    EXPECT_EQ(lib.isStored(lib.doomed), !permanently);
    if (!permanently) {
        EXPECT_TRUE(lib.doomed->deletedAt());
        EXPECT_TRUE(lib.doomed->needsSync());
        EXPECT_GT(lib.doomed->updatedAt(), t0);
    }

    EXPECT_FALSE(lib.bystander->deletedAt());
    EXPECT_FALSE(lib.other->deletedAt());
    EXPECT_EQ(lib.other->updatedAt(), t0);
    EXPECT_FALSE(lib.context->hasChanges());
}

INSTANTIATE_TEST_SUITE_P(Modes, FolderDeletionModes, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Permanently" : "ToTheBin");
});

TEST(FolderDeletion, EmptyListAndEmptyFolder)
{
    Library lib;
    ASSERT_TRUE(FolderDeletion::remove({}, lib.store, false));
    EXPECT_FALSE(lib.doomed->deletedAt());

    // Inserted after the fixture's own save, so it needs another one before it can be deleted as a
    // stored record.
    auto empty = lib.folder(QStringLiteral("empty"));
    ASSERT_TRUE(lib.context->save());
    ASSERT_TRUE(FolderDeletion::remove({empty}, lib.store, true));
    EXPECT_FALSE(lib.isStored(empty));
    EXPECT_TRUE(lib.isStored(lib.kept));
    EXPECT_FALSE(lib.kept->deletedAt());
}

TEST(FolderDeletion, FailedFirstSavePutsEveryValueBack)
{
    Library lib;
    // Even a permanent deletion updates the folder row first, which is why refusing UPDATE stops
    // it at the first save.
    lib.refuse("UPDATE", "Folder");
    const Status removed = FolderDeletion::remove({lib.doomed}, lib.store, true);
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().message.contains(QStringLiteral("refused")));

    EXPECT_FALSE(lib.doomed->deletedAt());
    EXPECT_EQ(lib.doomed->updatedAt(), t0);
    EXPECT_FALSE(lib.doomed->needsSync());
    EXPECT_EQ(lib.kept->folder(), lib.doomed);
    EXPECT_EQ(lib.kept->folderID(), lib.doomed->id());
    // The binned card is left out because it had a deletion date before the call; it is compared
    // with t0 below.
    for (const auto& card : {lib.kept, lib.synced, lib.local}) {
        EXPECT_FALSE(card->deletedAt());
        EXPECT_EQ(card->updatedAt(), t0);
        EXPECT_TRUE(card->isAttached());
    }
    // The two cards began with different flags, so this shows that the old values return rather
    // than one common value.
    EXPECT_FALSE(lib.synced->needsSync());
    EXPECT_TRUE(lib.local->needsSync());
    EXPECT_EQ(lib.binned->deletedAt(), t0);
    EXPECT_TRUE(lib.images.exists(lib.local->id(), BlobKind::original));
}

TEST(FolderDeletion, FailedSecondSaveKeepsTheMarksAndTheCards)
{
    Library lib;
    // The marks are updates and pass this trigger; the failure comes when the second save removes
    // the card records.
    lib.refuse("DELETE", "ClipCard");
    ASSERT_FALSE(FolderDeletion::remove({lib.doomed}, lib.store, false));

    // The refused removals are rolled back rather than left pending, where a later save would try
    // them again.
    EXPECT_FALSE(lib.context->hasChanges());
    for (const auto& card : {lib.synced, lib.local}) {
        EXPECT_TRUE(lib.isStored(card));
        EXPECT_TRUE(card->isAttached());
        EXPECT_TRUE(card->deletedAt());
    }
    EXPECT_TRUE(lib.doomed->deletedAt());
    // The image file outlives the failed save because its card's record is still there.
    EXPECT_TRUE(lib.images.exists(lib.local->id(), BlobKind::original));
}
