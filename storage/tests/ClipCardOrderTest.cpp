/*
 * Checks how a folder's cards are ordered by key and how a context catches up with a store that
 * others write to. Keys are 18-digit strings, so comparing them as text gives their numeric order;
 * new cards go one step before the first key, and a folder without room is renumbered. The tests
 * on disk pair a working context with a second one that saves unannounced, so only an explicit
 * refresh can bring its changes in. Dates decide such a refresh, which is why the tests set
 * `updatedAt` by hand around a fixed start. Uses of a card are written in the background and must
 * be waited for before they are checked.
 */
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GuiThreadGuard.h"
#include "SaveNotifications.h"
#include "SortKeyRenumbering.h"
#include "TestSupport.h"
#include "support/IdOrder.h"
#include "support/MemoryStore.h"

#include <QCoreApplication>
#include <QSignalBlocker>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>

using namespace pinora;
using pinora::testing::memoryContext;

namespace {

// In the past, so a card stamped with the current time compares greater, and offsets in seconds
// say which copy of a card is newer.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A store on disk, with a working context and a second context standing in for another
// process that saves behind the working context's back.
struct DiskStore {
    ModelConfiguration configuration;
    // Both contexts come from the same configuration but from separate containers, so they share
    // the file and no objects.
    std::unique_ptr<ModelContext> context;
    std::unique_ptr<ModelContext> other;

    DiskStore()
    {
        configuration.url = pinora::testing::makeTempDir(QStringLiteral("order")) +
                            QStringLiteral("/default.store");
        context = std::make_unique<ModelContext>(*ClipStore::makeContainer(configuration));
        other = std::make_unique<ModelContext>(*ClipStore::makeContainer(configuration));
    }

    // The other context's object for a card saved through the working context.
    std::shared_ptr<ClipCard> otherCopy(const QUuid& id) const
    {
        FetchDescriptor<ClipCard> d;
        d.predicate = CardKey::id == id;
        auto found = other->fetch(d);
        return found && !found->isEmpty() ? found->first() : nullptr;
    }

    // Saves the other context as another process would: no notice of it reaches this one.
    bool saveElsewhere() const
    {
        // The block ends when the function returns. Without it the working context could hear of
        // the save, and a test would no longer show that the refresh itself reads the store.
        const QSignalBlocker unannounced(&SaveNotifications::instance());
        return bool(other->save());
    }
};

// Lets the writes started so far come to their end: with the store free, each went to the
// thread pool at once, and the saves it announced reach the contexts here.
void settleWrites()
{
    // The order matters: the pool has to finish first, because only then are the results it posts
    // to this thread in the event queue for the next call to deliver.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Inserts without saving, so a test can look at pending cards or change them further. The folder
// comes into the context with its first card.
std::shared_ptr<ClipCard> cardIn(ModelContext& context, const std::shared_ptr<Folder>& folder,
                                 const QString& key, const QDateTime& updated = t0)
{
    auto card = ClipCard::make({}, QStringLiteral("body"), ClipType::text, folder);
    card->setSortKey(key);
    card->setUpdatedAt(updated);
    context.insert(card);
    return card;
}

QStringList keysOf(const QList<std::shared_ptr<ClipCard>>& cards)
{
    QStringList out;
    for (const auto& card : cards)
        out.append(card->sortKey());
    return out;
}

} // namespace

// The same rule exists twice, as a sort in the store and as a comparison in memory. If the two
// disagreed, a card placed by one would show up elsewhere by the other.
TEST(ClipCardOrder, FetchOrderAndMemoryOrderAgree)
{
    auto context = memoryContext();
    auto folder = Folder::make(QStringLiteral("F"), 0);
    // Equal keys are broken by id.
    const QStringList ids = pinora::testing::idsOutOfTextOrder();
    QList<std::shared_ptr<ClipCard>> cards;
    for (const QString& id : ids) {
        auto card = cardIn(*context, folder, QStringLiteral("100000000000000000"));
        card->setId(QUuid::fromString(id));
        cards.append(card);
    }
    cards.append(cardIn(*context, folder, QStringLiteral("099999999000000000")));
    cards.append(cardIn(*context, folder, QString()));
    ASSERT_TRUE(context->save());

    FetchDescriptor<ClipCard> d;
    d.sortBy = ClipCard::folderSort();
    auto fetched = context->fetch(d);
    ASSERT_TRUE(fetched);
    // The list is still in insertion order here, with the lowest keys last, so the match with the
    // fetch comes from the comparison alone.
    std::sort(cards.begin(), cards.end(),
              [](const auto& a, const auto& b) { return ClipCard::folderOrder(a, b); });
    EXPECT_EQ(*fetched, cards);
    EXPECT_EQ(cards[0]->sortKey(), QString());
    // The empty key takes index 0 and 099999999000000000 index 1, so index 2 is the first of the
    // cards with equal keys. It is the fourth id of the list, which shows that the ids are
    // compared and not the order of insertion.
    EXPECT_EQ(cards[2]->id(), QUuid::fromString(ids[3]));
    // std::sort requires a strict order: a card must not come before itself.
    EXPECT_FALSE(ClipCard::folderOrder(cards[2], cards[2]));
}

TEST(ClipCardOrder, FrontKeyStepsInFrontOrRenumbers)
{
    struct Case {
        const char* name;
        QStringList keys;
        QString front;
        QStringList afterwards; // the folder's keys in order after the call
    };
    // These two keys lie on either side of the limit. One step before k1 is 1000000001 -
    // 1000000000 = 1, still a usable key. One step before k2 is 0, which does not count as room,
    // so the folder is renumbered.
    const QString k1 = QStringLiteral("000000001000000001");
    const QString k2 = QStringLiteral("000000001000000000");
    // After a renumbering the first card has 100000000000000000, and the front key is one step
    // less.
    const QString renumbered = QStringLiteral("099999999000000000");
    // In the last case the empty key sorts before 300000000000000000. Its card therefore gets the
    // first new key and the other card the second, which keeps the order they had.
    const QList<Case> cases = {
        {"empty folder", {}, QStringLiteral("100000000000000000"), {}},
        {"room in front",
         {QStringLiteral("100000000000000000")},
         QStringLiteral("099999999000000000"),
         {QStringLiteral("100000000000000000")}},
        {"just enough room",
         {k1, QStringLiteral("500000000000000000")},
         QStringLiteral("000000000000000001"),
         {k1, QStringLiteral("500000000000000000")}},
        {"no room",
         {k2, QStringLiteral("500000000000000000")},
         renumbered,
         {QStringLiteral("100000000000000000"), QStringLiteral("100000001000000000")}},
        {"unreadable key",
         {QStringLiteral("300000000000000000"), QString()},
         renumbered,
         {QStringLiteral("100000000000000000"), QStringLiteral("100000001000000000")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = memoryContext();
        auto folder = Folder::make(QStringLiteral("F"), 0);
        QList<std::shared_ptr<ClipCard>> cards;
        for (const QString& key : c.keys)
            cards.append(cardIn(*context, folder, key));
        // A soft-deleted card with an unreadable key is neither counted nor renumbered.
        auto gone = cardIn(*context, folder, QStringLiteral("x"));
        // Had this card been counted, its key "x" would force a renumbering in every case,
        // including those that expect the keys to stay.
        gone->setDeletedAt(t0);
        // Nor is a card of another folder.
        auto elsewhere = cardIn(*context, Folder::make(QStringLiteral("G"), 1), QString());
        ASSERT_TRUE(context->save());

        // The call only returns a key for a card still to be placed. The cards of the folder
        // change just when there is no room.
        auto front = ClipCard::frontKey(folder->id(), *context);
        ASSERT_TRUE(front);
        EXPECT_EQ(*front, c.front);
        auto ordered = ClipCard::orderedForWriting(folder->id(), *context);
        ASSERT_TRUE(ordered);
        EXPECT_EQ(keysOf(*ordered), c.afterwards);
        EXPECT_EQ(gone->sortKey(), QStringLiteral("x"));
        EXPECT_EQ(elsewhere->sortKey(), QString());
        // Holds trivially for the empty folder. For the others, plain string comparison is enough
        // because the keys all have the same width.
        ASSERT_TRUE(std::all_of(c.afterwards.begin(), c.afterwards.end(),
                                [&](const QString& key) { return *front < key; }));
    }
}

TEST(ClipCardOrder, FrontKeyCountsUnsavedCards)
{
    auto context = memoryContext();
    auto folder = Folder::make(QStringLiteral("F"), 0);
    cardIn(*context, folder, QStringLiteral("100000000000000000"));
    ASSERT_TRUE(context->save());

    // A card placed in front and not saved yet: the next front key must go before it.
    auto first = ClipCard::frontKey(folder->id(), *context);
    // One step before the saved card: 099999999000000000. The card inserted with it is pending, so
    // a look at the stored rows alone would yield the same key again, and the two cards would tie.
    ASSERT_TRUE(first);
    cardIn(*context, folder, *first);
    auto second = ClipCard::frontKey(folder->id(), *context);
    ASSERT_TRUE(second);
    EXPECT_LT(*second, *first);

    // A saved card moved here but not saved yet counts as well.
    auto other = Folder::make(QStringLiteral("G"), 1);
    // The store still has this card in the other folder, so its pending folder id has to win over
    // the stored one. It then leads the folder with 5000000000, and one step before that is
    // 4000000000.
    auto moving = cardIn(*context, other, QStringLiteral("000000005000000000"));
    ASSERT_TRUE(context->save());
    moving->setFolder(folder);
    moving->setFolderID(folder->id());
    auto third = ClipCard::frontKey(folder->id(), *context);
    ASSERT_TRUE(third);
    EXPECT_EQ(*third, QStringLiteral("000000004000000000"));
}

TEST(ClipCardOrder, RenumberMarksOnlyChangedCards)
{
    auto context = memoryContext();
    auto folder = Folder::make(QStringLiteral("F"), 0);
    auto first = cardIn(*context, folder, QStringLiteral("100000000000000000"));
    auto second = cardIn(*context, folder, QString());
    first->setNeedsSync(false);
    second->setNeedsSync(false);
    ASSERT_TRUE(context->save());

    // The place in the list decides the key: the first card gets 100000000000000000, the second
    // 100000001000000000. The first already has its key, so it keeps its date and its sync flag.
    SortKeys::renumber({first, second});
    EXPECT_EQ(first->updatedAt(), t0);
    EXPECT_FALSE(first->needsSync());
    EXPECT_EQ(second->sortKey(), QStringLiteral("100000001000000000"));
    EXPECT_GT(second->updatedAt(), t0);
    EXPECT_TRUE(second->needsSync());
    // An empty list must be accepted, as for a folder without live cards.
    SortKeys::renumber({});
}

TEST(ClipCardOrder, OrderedForWritingTakesNewerStoredOrder)
{
    DiskStore store;
    auto folder = Folder::make(QStringLiteral("F"), 0);
    auto a = cardIn(*store.context, folder, QStringLiteral("100000000000000000"));
    auto b = cardIn(*store.context, folder, QStringLiteral("200000000000000000"));
    auto c = cardIn(*store.context, folder, QStringLiteral("300000000000000000"));
    for (const auto& card : {a, b, c})
        card->setNeedsSync(false);
    ASSERT_TRUE(store.context->save());

    // Elsewhere: b moves to the front (newer), c is rekeyed with the same updatedAt.
    auto otherB = store.otherCopy(b->id());
    otherB->setSortKey(QStringLiteral("050000000000000000"));
    otherB->setUpdatedAt(t0.addSecs(5));
    otherB->setNeedsSync(true);
    auto otherC = store.otherCopy(c->id());
    otherC->setSortKey(QStringLiteral("010000000000000000"));
    ASSERT_TRUE(store.saveElsewhere());

    auto ordered = ClipCard::orderedForWriting(folder->id(), *store.context);
    ASSERT_TRUE(ordered);
    // Had c's stored key 010000000000000000 been taken as well, c would come first. With equal
    // dates this call keeps the key held here, unlike a full refresh of the card, which also
    // copies a stored card of equal date.
    EXPECT_EQ(*ordered, (QList<std::shared_ptr<ClipCard>>{b, a, c}));
    EXPECT_EQ(b->updatedAt(), t0.addSecs(5));
    // The sync flag comes over with the newer copy; otherwise the change made elsewhere would look
    // synced here.
    EXPECT_TRUE(b->needsSync());
    EXPECT_EQ(c->sortKey(), QStringLiteral("300000000000000000"));

    // The optional last argument leaves one card out, so the neighbours of a card being moved can
    // be found without the card itself.
    auto without = ClipCard::orderedForWriting(folder->id(), *store.context, a->id());
    ASSERT_TRUE(without);
    EXPECT_EQ(*without, (QList<std::shared_ptr<ClipCard>>{b, c}));
}

TEST(ClipCardOrder, RefreshCopiesNewerOrEqualStoredCards)
{
    DiskStore store;
    auto folder = Folder::make(QStringLiteral("F"), 0);
    auto target = Folder::make(QStringLiteral("T"), 1);
    auto newer = cardIn(*store.context, folder, QStringLiteral("100000000000000000"));
    auto equal = cardIn(*store.context, folder, QStringLiteral("100000000000000000"));
    auto localNewer = cardIn(*store.context, folder, QStringLiteral("100000000000000000"));
    auto deleted = cardIn(*store.context, folder, QStringLiteral("100000000000000000"));
    // Later than the use the other context will store, to check that the refresh keeps the later
    // of the two.
    newer->setLastUsedAt(t0.addSecs(100));
    // No card refers to this folder yet, so it has to be inserted by hand. The working context
    // must know it for the refresh to turn the stored id into a folder object.
    store.context->insert(target);
    ASSERT_TRUE(store.context->save());

    // The other process only knows the target folder by a fetch; the working context
    // knows it too. A folder the working context has never seen is made below.
    for (const auto& card : {newer, equal, localNewer, deleted}) {
        auto copy = store.otherCopy(card->id());
        copy->setContent(QStringLiteral("changed"));
        // Only the id is changed, not the relationship: the refresh has to find the folder object
        // from the id.
        copy->setFolderID(target->id());
        copy->setSortKey(QStringLiteral("000000000000000007"));
        copy->setLastUsedAt(t0.addSecs(50));
        copy->setUpdatedAt(card == equal ? t0 : t0.addSecs(10));
    }
    ASSERT_TRUE(store.saveElsewhere());
    // Done after the other save, so the local date of 20 seconds beats the stored 10. This card's
    // pending change must not be overwritten, nor may the removed card be filled again.
    localNewer->setUpdatedAt(t0.addSecs(20));
    store.context->remove(deleted);
    // Has no row in the store at all, so the refresh has nothing to copy and must leave it as it
    // is without failing.
    auto unsaved = cardIn(*store.context, folder, QStringLiteral("1"));

    ASSERT_TRUE(
        ClipCard::refreshFromStore({newer, equal, localNewer, deleted, unsaved}, *store.context));
    for (const auto& card : {newer, equal}) {
        EXPECT_EQ(card->content(), QStringLiteral("changed"));
        EXPECT_EQ(card->folderID(), std::optional<QUuid>(target->id()));
        EXPECT_EQ(card->folder(), target);
        EXPECT_EQ(card->sortKey(), QStringLiteral("000000000000000007"));
    }
    // A use is never moved back.
    EXPECT_EQ(newer->lastUsedAt(), t0.addSecs(100));
    EXPECT_EQ(equal->lastUsedAt(), t0.addSecs(50));
    for (const auto& card : {localNewer, deleted})
        EXPECT_EQ(card->content(), QStringLiteral("body"));
    EXPECT_EQ(unsaved->sortKey(), QStringLiteral("1"));

    // A stored folder id that the working context cannot resolve clears the relationship.
    auto unknown = QUuid::createUuid();
    auto copy = store.otherCopy(newer->id());
    copy->setFolderID(unknown);
    // Later than the 10 seconds that the first refresh brought in, so this copy is newer again.
    copy->setUpdatedAt(t0.addSecs(30));
    ASSERT_TRUE(store.saveElsewhere());
    ASSERT_TRUE(newer->refreshFromStore(*store.context));
    // The id is kept even though no folder matches it, so the card still says where the store puts
    // it.
    EXPECT_EQ(newer->folderID(), std::optional<QUuid>(unknown));
    EXPECT_EQ(newer->folder(), nullptr);
}

TEST(ClipCardOrder, EveryRefreshSeesWhatAnotherProcessCommittedSinceTheLast)
{
    DiskStore store;
    auto card = cardIn(*store.context, Folder::make(QStringLiteral("F"), 0), QStringLiteral("5"));
    ASSERT_TRUE(store.context->save());
    // Refreshes follow each other quickly, as in a sync pass: none may read an old state.
    for (int round = 1; round <= 3; ++round) {
        {
            auto copy = store.otherCopy(card->id());
            copy->setContent(QStringLiteral("round %1").arg(round));
            // Each round is one second newer than the last, so a refresh that answered from an
            // earlier read would leave the card a round behind.
            copy->setUpdatedAt(t0.addSecs(round));
            ASSERT_TRUE(store.saveElsewhere());
        }
        // The refresh must look at the file as it is now, with no pause or event processing in
        // between to help it.
        ASSERT_TRUE(card->refreshFromStore(*store.context));
        EXPECT_EQ(card->content(), QStringLiteral("round %1").arg(round));
        EXPECT_EQ(card->updatedAt(), t0.addSecs(round));
    }
}

TEST(ClipCardOrder, RefreshReadsALargeBodyAgainOnlyWhenTheStoreHoldsANewerOne)
{
    // Between what is read again on every refresh and what the guard stops on this thread.
    const QString held(100 * 1024, QLatin1Char('h'));
    const QString stored(100 * 1024, QLatin1Char('s'));
    struct Case {
        const char* name;
        int storedSecondsLater;
        QString expected;
    };
    // Both cases store a different body and a new title. At equal dates the title is copied and
    // the body held is kept, which shows that the large text was not read. Ten seconds later the
    // body comes over too.
    const Case cases[] = {{"same date: the body held is the stored one", 0, held},
                          {"a newer copy in the store", 10, stored}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskStore store;
        auto card = cardIn(*store.context, Folder::make(QStringLiteral("F"), 0), QStringLiteral("5"));
        card->setContent(held);
        ASSERT_TRUE(store.context->save());
        auto copy = store.otherCopy(card->id());
        copy->setContent(stored);
        copy->setTitle(QStringLiteral("retitled"));
        copy->setUpdatedAt(t0.addSecs(c.storedSecondsLater));
        ASSERT_TRUE(store.saveElsewhere());

        ASSERT_TRUE(card->refreshFromStore(*store.context));
        EXPECT_EQ(card->title(), QStringLiteral("retitled"));
        // Compared as a plain condition, so that a failure does not print two bodies of 102400
        // characters.
        EXPECT_TRUE(card->content() == c.expected);
    }
}

TEST(ClipCardOrder, RecordingAUseOfACardOfManyMegabytesReadsNoBody)
{
    DiskStore store;
    auto card = cardIn(*store.context, Folder::make(QStringLiteral("F"), 0), QStringLiteral("5"));
    // 3 * 1024 * 1024 characters: large enough for the guard to object if a statement on this
    // thread carried the body.
    card->setContent(QString(3 * 1024 * 1024, QLatin1Char('x')));
    {
        // The exception covers only the save that stores the body. It ends with the block, so the
        // guard is in force again when the use is recorded.
        const GuiThreadGuard::AllowLongStatements filling;
        ASSERT_TRUE(store.context->save());
    }

    // The guard of the test programs fails this test on a body read on this thread.
    card->markUsed(t0.addSecs(60));
    // The use is written in the background, so before this call the context may still have changes
    // and the store the old date.
    settleWrites();
    EXPECT_FALSE(store.context->hasChanges());
    FetchDescriptor<ClipCard> stored;
    stored.predicate = CardKey::id == card->id();
    // The check itself must not load the body, so it asks for just the two properties it needs.
    stored.fetchOnly(CardKey::id, CardKey::lastUsedAt);
    auto found = store.other->fetch(stored);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ(found->first()->lastUsedAt(), t0.addSecs(60));
}

TEST(ClipCardOrder, InMemoryStoresAreNotRefreshed)
{
    auto context = memoryContext();
    auto card = cardIn(*context, Folder::make(QStringLiteral("F"), 0), QStringLiteral("5"));
    ASSERT_TRUE(context->save());
    card->setSortKey(QStringLiteral("6"));
    // Ten seconds older than the saved state: with a store on disk the saved copy would count as
    // newer and bring back "5". In memory the call succeeds and changes nothing.
    card->setUpdatedAt(t0.addSecs(-10));
    ASSERT_TRUE(ClipCard::refreshFromStore({card}, *context));
    EXPECT_EQ(card->sortKey(), QStringLiteral("6"));
}

TEST(ClipCardOrder, MarkUsedNeverMovesBackAndSaves)
{
    // Without a context the date is simply taken, even an earlier one.
    auto loose = ClipCard::make({}, QStringLiteral("x"), ClipType::text, nullptr);
    // The rule that a use never moves back applies to cards in a context; a loose card takes 60
    // seconds earlier without question.
    loose->setLastUsedAt(t0);
    loose->markUsed(t0.addSecs(-60));
    EXPECT_EQ(loose->lastUsedAt(), t0.addSecs(-60));

    DiskStore store;
    auto folder = Folder::make(QStringLiteral("F"), 0);
    auto card = cardIn(*store.context, folder, QStringLiteral("100000000000000000"));
    auto gone = cardIn(*store.context, folder, QStringLiteral("100000000000000000"));
    gone->setDeletedAt(t0);
    card->setNeedsSync(false);
    ASSERT_TRUE(store.context->save());

    card->markUsed(t0.addSecs(60));
    settleWrites();
    EXPECT_EQ(card->lastUsedAt(), t0.addSecs(60));
    EXPECT_FALSE(store.context->hasChanges());
    // The first fetch of this card by the other context, so the date comes from the file and
    // proves that the use was saved.
    EXPECT_EQ(store.otherCopy(card->id())->lastUsedAt(), t0.addSecs(60));
    // A use is not an edit: it neither asks for a sync nor changes the date by which copies are
    // compared.
    EXPECT_FALSE(card->needsSync());
    EXPECT_EQ(card->updatedAt(), t0);

    // Earlier than the 60 seconds already recorded, so it is ignored.
    card->markUsed(t0.addSecs(30));
    settleWrites();
    EXPECT_EQ(card->lastUsedAt(), t0.addSecs(60));

    // For a card in the bin no use is recorded, so its date stays unset.
    gone->markUsed(t0.addSecs(90));
    settleWrites();
    EXPECT_EQ(gone->lastUsedAt(), std::nullopt);
}
