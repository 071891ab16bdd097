/*
 * Moves cards into a folder and checks where they land, what number comes back and what a refused
 * move leaves behind. The tests on an in-memory store build their folders and cards through one
 * helper, which also hands the move a save callback that counts its calls, so a test can tell
 * "nothing to save" from "saved once". The last test instead opens one store on disk through two
 * contexts, to show that the move works from the stored state and not just from what its own
 * context holds.
 */
#include "CardMove.h"

#include "ClipCard.h"
#include "ClipCreation.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "support/LeaseHolder.h"
#include "support/MemoryStore.h"

#include <QSignalBlocker>
#include <gtest/gtest.h>

using namespace pinora;

namespace {

// A fixed moment in the past: a card still carrying it was not touched, while a card stamped with
// the current time compares greater.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

struct Library {
    std::unique_ptr<ModelContext> context = pinora::testing::memoryContext();
    int saves = 0;

    // The returned callback captures `this`, so the Library has to outlive the move it is passed
    // to. The count goes up before the save runs, so a failing save is counted too.
    CardMove::Save save()
    {
        return [this](ModelContext& c) {
            ++saves;
            return c.save();
        };
    }

    std::shared_ptr<Folder> folder(const QString& name)
    {
        return pinora::testing::insertFolder(*context, name);
    }

    std::shared_ptr<ClipCard> card(const std::shared_ptr<Folder>& in, const QString& key)
    {
        return pinora::testing::insertCard(*context, in, key, t0);
    }

    // The live cards of the folder as the store orders them.
    QList<std::shared_ptr<ClipCard>> inOrder(const std::shared_ptr<Folder>& folder) const
    {
        // Pending changes are included, so the order is that of the context as it stands, saved or
        // not.
        FetchDescriptor<ClipCard> d;
        d.predicate = CardKey::folderID == folder->id() && CardKey::deletedAt.isNull();
        d.sortBy = ClipCard::folderSort();
        d.includePendingChanges = true;
        return *context->fetch(d);
    }
};

} // namespace

TEST(CardMove, MovedCardsLeadTheTargetInTheGivenOrder)
{
    Library lib;
    auto source = lib.folder(QStringLiteral("source"));
    auto target = lib.folder(QStringLiteral("target"));
    // By key the source reads y, z, x, while the move is given x, y, z. The expected order below
    // can therefore come only from the list passed in, not from the keys the cards had.
    auto x = lib.card(source, QStringLiteral("300000000000000000"));
    auto y = lib.card(source, QStringLiteral("100000000000000000"));
    auto z = lib.card(source, QStringLiteral("200000000000000000"));
    auto earlier = lib.card(target, QStringLiteral("100000000000000000"));
    auto later = lib.card(target, QStringLiteral("200000000000000000"));
    ASSERT_TRUE(lib.context->save());

    const auto moved = CardMove::move({x, y, z}, target, *lib.context, lib.save());
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, 3);
    EXPECT_EQ(lib.saves, 1);
    EXPECT_EQ(lib.inOrder(target), (QList<std::shared_ptr<ClipCard>>{x, y, z, earlier, later}));
    EXPECT_TRUE(lib.inOrder(source).isEmpty());
    for (const auto& card : {x, y, z}) {
        EXPECT_EQ(card->folder(), target);
        EXPECT_TRUE(card->needsSync());
        EXPECT_GT(card->updatedAt(), t0);
    }
    // Cards already in the target keep their keys when there is room in front of them, so they
    // have nothing to sync.
    EXPECT_FALSE(earlier->needsSync());
    EXPECT_FALSE(lib.context->hasChanges());
}

TEST(CardMove, CardsAlreadyThereAreNeitherCountedNorSaved)
{
    Library lib;
    auto target = lib.folder(QStringLiteral("target"));
    auto a = lib.card(target, QStringLiteral("100000000000000000"));
    ASSERT_TRUE(lib.context->save());

    // Cards already in the target are skipped before the save callback is reached: the result is a
    // successful 0, not an error, and the date stays as it was.
    EXPECT_EQ(*CardMove::move({a, a}, target, *lib.context, lib.save()), 0);
    EXPECT_EQ(lib.saves, 0);
    EXPECT_EQ(a->updatedAt(), t0);
}

TEST(CardMove, ACardListedTwiceMovesOnceAndCountsTwice)
{
    Library lib;
    auto source = lib.folder(QStringLiteral("source"));
    auto target = lib.folder(QStringLiteral("target"));
    auto a = lib.card(source, QStringLiteral("100000000000000000"));
    auto b = lib.card(target, QStringLiteral("100000000000000000"));
    ASSERT_TRUE(lib.context->save());

    // The count follows the entries of the list, so two mentions give 2. The key shows a single
    // placement: one step of 1000000000 before b, 100000000000000000 - 1000000000 =
    // 099999999000000000.
    EXPECT_EQ(*CardMove::move({a, a}, target, *lib.context, lib.save()), 2);
    EXPECT_EQ(a->sortKey(), QStringLiteral("099999999000000000"));
    EXPECT_EQ(lib.inOrder(target), (QList<std::shared_ptr<ClipCard>>{a, b}));
}

// Cards moved into a folder in the bin would drop out of every list and be purged with it.
TEST(CardMove, RefusesAMissingOrDeletedFolder)
{
    Library lib;
    auto source = lib.folder(QStringLiteral("source"));
    auto binned = lib.folder(QStringLiteral("binned"));
    binned->setDeletedAt(t0);
    auto a = lib.card(source, QStringLiteral("100000000000000000"));
    ASSERT_TRUE(lib.context->save());

    // A folder with a deletion date and a null pointer are refused alike, with the same failure,
    // before any card is changed or the save callback is called.
    for (const auto& folder : {binned, std::shared_ptr<Folder>()}) {
        const auto moved = CardMove::move({a}, folder, *lib.context, lib.save());
        ASSERT_FALSE(moved);
        EXPECT_EQ(ClipCreation::failure(moved.error()), ClipCreation::Failure::missingFolder);
    }
    EXPECT_EQ(lib.saves, 0);
    EXPECT_EQ(a->folder(), source);
    EXPECT_FALSE(lib.context->hasChanges());
}

// The target folder has no room in front, so placing the cards renumbers it; a refused save
// must undo that as well as the moves.
TEST(CardMove, FailedSavePutsBackMovedAndRenumberedCards)
{
    Library lib;
    auto source = lib.folder(QStringLiteral("source"));
    auto target = lib.folder(QStringLiteral("target"));
    auto x = lib.card(source, QStringLiteral("100000000000000000"));
    auto y = lib.card(source, QStringLiteral("200000000000000000"));
    // Key 3 is smaller than the step of 1000000000, so no key fits a full step in front of it, and
    // the empty key of the next card cannot be read as a number.
    auto crowded = lib.card(target, QStringLiteral("000000000000000003"));
    auto unkeyed = lib.card(target, QString());
    ASSERT_TRUE(lib.context->save());
    // Set only after the fixtures are saved. From here on SQLite aborts any UPDATE of a card on
    // this connection, so the move gets as far as its save and fails there.
    ASSERT_TRUE(lib.context->container()->connection().exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    const auto moved = CardMove::move({x, y}, target, *lib.context, lib.save());
    ASSERT_FALSE(moved);
    // The trigger's own text in the error shows that the save failed for the intended reason and
    // not because of something earlier in the move.
    EXPECT_TRUE(moved.error().message.contains(QStringLiteral("refused")));

    const struct {
        std::shared_ptr<ClipCard> card;
        std::shared_ptr<Folder> folder;
        QString key;
    } expected[] = {{x, source, QStringLiteral("100000000000000000")},
                    {y, source, QStringLiteral("200000000000000000")},
                    {crowded, target, QStringLiteral("000000000000000003")},
                    {unkeyed, target, QString()}};
    // The folder object and the folder id are two separate properties of a card, so both have to
    // be put back, along with the key, the date and the sync flag.
    for (const auto& e : expected) {
        EXPECT_EQ(e.card->folder(), e.folder) << e.card->title().toStdString();
        EXPECT_EQ(e.card->folderID(), e.folder->id()) << e.card->title().toStdString();
        EXPECT_EQ(e.card->sortKey(), e.key) << e.card->title().toStdString();
        EXPECT_EQ(e.card->updatedAt(), t0) << e.card->title().toStdString();
        EXPECT_FALSE(e.card->needsSync()) << e.card->title().toStdString();
    }
}

// Another process moved the card behind this context's back: the move brings that in
// before it places anything, through the lease of a store on disk.
TEST(CardMove, OnDiskTakesInMovesOfOtherProcesses)
{
    ModelConfiguration configuration;
    configuration.url =
        pinora::testing::makeTempDir(QStringLiteral("move")) + QStringLiteral("/default.store");
    // Two containers on one file share no objects: each context has its own copy of the card, and
    // a change passes between them only through the store.
    ModelContext context(*ClipStore::makeContainer(configuration));
    ModelContext other(*ClipStore::makeContainer(configuration));
    auto source = Folder::make(QStringLiteral("source"), 0);
    auto target = Folder::make(QStringLiteral("target"), 1);
    auto card = ClipCard::make({}, QStringLiteral("body"), ClipType::text, source);
    card->setUpdatedAt(t0);
    context.insert(card);
    // No card refers to the target yet, so it has to be inserted explicitly; the source comes in
    // with its card.
    context.insert(target);
    ASSERT_TRUE(context.save());

    FetchDescriptor<ClipCard> byID;
    byID.predicate = CardKey::id == card->id();
    auto theirs = (*other.fetch(byID)).first();
    FetchDescriptor<Folder> targetByID;
    targetByID.predicate = FolderKey::id == target->id();
    // The relationship needs the other context's own folder object, hence the fetch, and the id is
    // set next to it to keep the two in step.
    theirs->setFolder((*other.fetch(targetByID)).first());
    theirs->setFolderID(target->id());
    // The later date makes the stored copy the newer one, which is what lets the refresh prefer it
    // to the card held here.
    theirs->setUpdatedAt(t0.addSecs(60));
    {
        // Another process's save: no notice of it reaches this one.
        const QSignalBlocker unannounced(&SaveNotifications::instance());
        ASSERT_TRUE(other.save());
    }

    int saves = 0;
    const auto moved = pinora::testing::writeAsTheWindowDoes<int>(context, [&] {
        return CardMove::move({card}, target, context, [&](ModelContext& c) {
            ++saves;
            return c.save();
        });
    });
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, 1);
    EXPECT_EQ(card->folderID(), target->id());
    // It was there already once refreshed, so it keeps the other process's placement.
    EXPECT_EQ(card->updatedAt(), t0.addSecs(60));
    // Both the count and the number of saves are 1, although the refreshed card already lies in
    // the target. When this context knew that from the start, as in the test of cards already
    // there, both are 0.
    EXPECT_EQ(saves, 1);
}
