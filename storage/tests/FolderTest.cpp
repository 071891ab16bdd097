/*
 * Checks the folder model by itself and together with its cards: the state of a new folder, the
 * order of live folders, and what removal and moving do to membership. Some tests work on plain
 * objects with no context, others save to a store in memory. Together they separate three things
 * that are easily confused: a deletion date, the removal of a record, and the folder id a card
 * carries beside its relation.
 */
#include "Folder.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::memoryContext;

namespace {


// Reduces folders to their names, so a wrong order shows up as readable text in a failure.
QStringList names(const QList<std::shared_ptr<Folder>>& folders)
{
    QStringList out;
    for (const auto& folder : folders)
        out << folder->name();
    return out;
}

} // namespace

TEST(Folder, NewFolderIsUnsynced)
{
    auto folder = Folder::make(QStringLiteral("Work"), 3);
    EXPECT_FALSE(folder->id().isNull());
    // Identity comes from a generated id; equal name and sort order do not make two folders the
    // same.
    EXPECT_NE(folder->id(), Folder::make(QStringLiteral("Work"), 3)->id());
    EXPECT_EQ(folder->name(), QStringLiteral("Work"));
    EXPECT_EQ(folder->sortOrder(), 3);
    EXPECT_TRUE(folder->needsSync());
    EXPECT_FALSE(folder->serverKnown());
    EXPECT_FALSE(folder->pushAttempted());
    EXPECT_EQ(folder->deletedAt(), std::nullopt);
    EXPECT_TRUE(folder->cards().isEmpty());
    // Not an equality, since the two times need not be taken at the same instant.
    EXPECT_GE(folder->updatedAt(), folder->createdAt());
}

TEST(Folder, MayBeOnBackend)
{
    auto folder = Folder::make({}, 0);
    EXPECT_FALSE(folder->mayBeOnBackend());
    folder->setPushAttempted(true);
    EXPECT_TRUE(folder->mayBeOnBackend());
    // Cleared first so that the next check rests on serverKnown alone; either flag is enough.
    folder->setPushAttempted(false);
    folder->setServerKnown(true);
    EXPECT_TRUE(folder->mayBeOnBackend());
}

TEST(Folder, LiveFoldersInDisplayOrder)
{
    auto context = memoryContext();
    EXPECT_TRUE(Folder::live(*context).isEmpty());
    auto a = Folder::make(QStringLiteral("a"), 1);
    auto b = Folder::make(QStringLiteral("b"), 1);
    auto first = Folder::make(QStringLiteral("first"), 0);
    auto gone = Folder::make(QStringLiteral("gone"), -1);
    // The ids run against both the names and the insertion order. With equal sort order 1 the id
    // decides, so b, ending in 0a, comes before a, ending in 0b.
    a->setId(QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000b}")));
    b->setId(QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000a}")));
    // Its sort order of -1 would put it first if deleted folders were not filtered out.
    gone->setDeletedAt(QDateTime::currentDateTimeUtc());
    for (const auto& folder : {a, b, first, gone})
        context->insert(folder);
    ASSERT_TRUE(context->save().ok());

    EXPECT_EQ(names(Folder::live(*context)),
              (QStringList{QStringLiteral("first"), QStringLiteral("b"), QStringLiteral("a")}));
}

TEST(Folder, RemovingTheRecordRemovesItsCardsSoftDeletionDoesNot)
{
    auto context = memoryContext();
    auto folder = Folder::make(QStringLiteral("f"), 0);
    auto live = ClipCard::make({}, QStringLiteral("live"), ClipType::text, folder);
    auto softDeleted = ClipCard::make({}, QStringLiteral("soft"), ClipType::text, folder);
    softDeleted->setDeletedAt(QDateTime::currentDateTimeUtc());
    // The folder is not inserted by itself; removing it later relies on its having come in with
    // its cards.
    context->insert(live);
    context->insert(softDeleted);
    ASSERT_TRUE(context->save().ok());

    folder->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(context->save().ok());
    // A deletion date on the folder neither spreads to its cards nor empties the list, which also
    // counts the soft-deleted card.
    EXPECT_EQ(folder->cards().size(), 2);
    EXPECT_EQ(live->deletedAt(), std::nullopt);

    context->remove(live);
    // The list leaves out a removed card at once, before any save.
    EXPECT_EQ(folder->cards(), QList<std::shared_ptr<ClipCard>>{softDeleted});
    // Brings the live card back, so the folder's removal has both a live and a soft-deleted card
    // to take along.
    context->rollback();
    context->remove(folder);
    ASSERT_TRUE(context->save().ok());
    EXPECT_EQ(*context->fetchCount(FetchDescriptor<ClipCard>{}), 0);
}

TEST(Folder, MovingACardChangesMembershipOnly)
{
    auto from = Folder::make(QStringLiteral("from"), 0);
    auto to = Folder::make(QStringLiteral("to"), 1);
    auto card = ClipCard::make({}, QStringLiteral("x"), ClipType::text, from);
    card->setFolder(to);
    EXPECT_TRUE(from->cards().isEmpty());
    EXPECT_EQ(to->cards(), QList<std::shared_ptr<ClipCard>>{card});
    // setFolder leaves the stored folder id alone, so it still names the old folder after the
    // move. Code that needs both to agree has to set the id as well.
    EXPECT_EQ(card->folderID(), std::optional<QUuid>(from->id()));
}
