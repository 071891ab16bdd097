/*
 * Drags cards within one folder and checks the new order, the keys that produce it and which cards
 * are marked for sync. A drag has two stages: a pure function works out the new list of ids, and a
 * commit turns the wanted order into keys and saves them. The commit tests start from cards saved
 * with chosen keys, because the gaps between keys decide whether one card or several must change.
 * The commit's outcome is threefold: an error, a successful "nothing to do", or a successful
 * change.
 */
#include "CardReorder.h"

#include "ClipCard.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// Lies in the past, so any card the commit stamps with the current time no longer equals it.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// One folder whose cards are saved with the given keys, named a, b, c, ... in that order.
struct Folder4 {
    std::unique_ptr<ModelContext> context = pinora::testing::memoryContext();
    std::shared_ptr<Folder> folder = Folder::make(QStringLiteral("F"), 0);
    QList<std::shared_ptr<ClipCard>> cards;

    explicit Folder4(const QStringList& keys)
    {
        context->insert(folder);
        for (const QString& key : keys) {
            // The size before the append gives the letter: the first card is 'a' + 0, the second
            // 'a' + 1. One-letter titles let a whole order be compared as a short string such as
            // "bcda".
            auto card = ClipCard::make(QString(QChar(char16_t(u'a' + cards.size()))),
                                       QStringLiteral("x"), ClipType::text, folder);
            card->setSortKey(key);
            card->setUpdatedAt(t0);
            // Cleared before the save, so a flag found set later was set by the commit.
            card->setNeedsSync(false);
            context->insert(card);
            cards.append(card);
        }
        EXPECT_TRUE(context->save());
    }

    QUuid id(int i) const { return cards[i]->id(); }

    // Titles of the folder's live cards in store order.
    QString order() const
    {
        FetchDescriptor<ClipCard> d;
        d.predicate = CardKey::folderID == folder->id() && CardKey::deletedAt.isNull();
        d.sortBy = ClipCard::folderSort();
        d.includePendingChanges = true;
        QString out;
        const auto fetched = context->fetch(d);
        for (const auto& card : *fetched)
            out += card->title();
        return out;
    }
};

// Neighbours lie one full step of 1000000000 apart, which leaves a midpoint free between any two.
const QStringList spaced = {
    QStringLiteral("100000000000000000"), QStringLiteral("100000001000000000"),
    QStringLiteral("100000002000000000"), QStringLiteral("100000003000000000")};

} // namespace

TEST(CardReorder, ReorderedIds)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(),
                d = QUuid::createUuid(), stranger = QUuid::createUuid();
    const QList<QUuid> ids = {a, b, c, d};
    const struct {
        // The moved id ends at the index that `over` had. Moving down therefore puts it after
        // `over` (a onto c: index 2, giving b, c, a, d) and moving up puts it before (d onto b:
        // index 1, giving a, d, b, c). Dropping an id on itself, or naming an id outside the list,
        // gives no order at all.
        QUuid moving, over;
        std::optional<QList<QUuid>> expected;
    } cases[] = {
        {a, c, QList<QUuid>{b, c, a, d}},
        {d, b, QList<QUuid>{a, d, b, c}},
        {c, a, QList<QUuid>{c, a, b, d}},
        {b, d, QList<QUuid>{a, c, d, b}},
        {b, b, std::nullopt},
        {stranger, b, std::nullopt},
        {b, stranger, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardReorder::reordered(ids, c.moving, c.over), c.expected);
}

TEST(CardReorder, OnlyTheDraggedCardChangesWhenThereIsRoom)
{
    // `toMatch` lists indexes into the cards, in the wanted order. Only the neighbours of the
    // moved card count: in the last case a lands between b at 100000001000000000 and c at
    // 100000002000000000, and half way is 100000001500000000.
    const struct {
        int moved;
        QList<int> toMatch;
        QString order;
        QString key;
    } cases[] = {
        // First card dropped at the end: one step past the last key.
        {0, {1, 2, 3, 0}, QStringLiteral("bcda"), QStringLiteral("100000004000000000")},
        // Last card to the front: one step before the first key.
        {3, {3, 0, 1, 2}, QStringLiteral("dabc"), QStringLiteral("099999999000000000")},
        // Between two cards: the midpoint.
        {0, {1, 0, 2, 3}, QStringLiteral("bacd"), QStringLiteral("100000001500000000")},
    };
    for (const auto& c : cases) {
        // A new folder for each case, since every commit here changes the stored order.
        Folder4 f(spaced);
        QList<QUuid> toMatch;
        for (int i : c.toMatch)
            toMatch.append(f.id(i));
        // Ids of cards elsewhere are ignored.
        toMatch.prepend(QUuid::createUuid());
        const auto committed =
            CardReorder::commit(f.id(c.moved), toMatch, f.folder->id(), *f.context);
        ASSERT_TRUE(committed);
        EXPECT_TRUE(*committed);
        EXPECT_EQ(f.order(), c.order);
        EXPECT_EQ(f.cards[c.moved]->sortKey(), c.key);
        for (int i = 0; i < f.cards.size(); ++i) {
            // Only the dragged card is flagged and restamped, so a drag costs one card to sync,
            // however long the folder is.
            EXPECT_EQ(f.cards[i]->needsSync(), i == c.moved);
            EXPECT_EQ(f.cards[i]->updatedAt() == t0, i != c.moved);
        }
        // The commit saves by itself; the caller has nothing left to save.
        EXPECT_FALSE(f.context->hasChanges());
    }
}

TEST(CardReorder, NoGapRenumbersOnlyWhatChanges)
{
    Folder4 f({QStringLiteral("100000000000000000"), QStringLiteral("100000000000000001"),
               QStringLiteral("100000000000000002")});
    // c between a and b, whose keys differ by 1.
    ASSERT_TRUE(
        *CardReorder::commit(f.id(2), {f.id(0), f.id(2), f.id(1)}, f.folder->id(), *f.context));
    EXPECT_EQ(f.order(), QStringLiteral("acb"));
    // With no whole number between the two keys, the folder is numbered anew from
    // 100000000000000000 in steps of 1000000000. Card a is first and already has that key, so it
    // is left alone; c and b get the next two.
    EXPECT_EQ(f.cards[0]->sortKey(), QStringLiteral("100000000000000000"));
    EXPECT_FALSE(f.cards[0]->needsSync());
    EXPECT_EQ(f.cards[0]->updatedAt(), t0);
    EXPECT_EQ(f.cards[2]->sortKey(), QStringLiteral("100000001000000000"));
    EXPECT_EQ(f.cards[1]->sortKey(), QStringLiteral("100000002000000000"));
    EXPECT_TRUE(f.cards[1]->needsSync());
    EXPECT_TRUE(f.cards[2]->needsSync());
}

TEST(CardReorder, NothingToDoLeavesTheOrder)
{
    Folder4 f(spaced);
    const QUuid folder = f.folder->id();
    // All three cases run on the same folder, one after another. Each has to leave it as it was,
    // or the next would start from another order.
    const struct {
        const char* name;
        QUuid moved;
        QList<QUuid> toMatch;
    } cases[] = {
        {"not in toMatch", f.id(1), {f.id(0), f.id(2), f.id(3)}},
        {"already in place", f.id(1), {f.id(0), f.id(1), f.id(2), f.id(3)}},
        {"not a card of the folder", QUuid::createUuid(), {f.id(0)}},
    };
    for (const auto& c : cases) {
        const auto committed = CardReorder::commit(c.moved, c.toMatch, folder, *f.context);
        ASSERT_TRUE(committed) << c.name;
        EXPECT_FALSE(*committed) << c.name;
        EXPECT_EQ(f.order(), QStringLiteral("abcd")) << c.name;
    }
    for (const auto& card : f.cards)
        EXPECT_FALSE(card->needsSync());
}

TEST(CardReorder, FailedSavePutsEveryKeyBack)
{
    // The empty key sorts first, so the folder starts as c, a, b and the drag asks for c, b, a.
    Folder4 f(
        {QStringLiteral("100000000000000000"), QStringLiteral("100000000000000001"), QString()});
    // Installed after the constructor's save, so only the commit's updates are refused.
    ASSERT_TRUE(f.context->container()->connection().exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const auto committed =
        CardReorder::commit(f.id(0), {f.id(2), f.id(1), f.id(0)}, f.folder->id(), *f.context);
    // A refused save is an error, unlike the successful `false` of a drag that has nothing to do.
    ASSERT_FALSE(committed);
    EXPECT_EQ(f.cards[0]->sortKey(), QStringLiteral("100000000000000000"));
    EXPECT_EQ(f.cards[1]->sortKey(), QStringLiteral("100000000000000001"));
    EXPECT_EQ(f.cards[2]->sortKey(), QString());
    // Every card is checked, not just the dragged one, because a commit may rekey others and all
    // of that has to be undone.
    for (const auto& card : f.cards) {
        EXPECT_EQ(card->updatedAt(), t0);
        EXPECT_FALSE(card->needsSync());
    }
}
