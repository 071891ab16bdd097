/*
 * Checks how a new card is put in front of its folder and saved. ClipCreation::save takes a card
 * and a context, refuses a bad folder or oversized content before anything is persisted, picks a
 * key one step below the lowest in the folder, and then writes through the context or through a
 * function the caller passes in. The tests use that function to leave cards unsaved, which shows
 * that pending changes count as well as stored ones. Triggers that refuse inserts show that a
 * failed write leaves neither the new card nor changed neighbours behind.
 */
#include "ClipCreation.h"

#include "ClipCard.h"
#include "ClipStore.h"
#include "ContentLimits.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "TestSupport.h"
#include "support/LeaseHolder.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::writeAsTheWindowDoes;

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
const QString firstKey = QStringLiteral("100000000000000000");
const QString beforeFirst = QStringLiteral("099999999000000000");

// The folder is inserted but not saved; a test that needs it in the store saves the context
// itself.
std::shared_ptr<Folder> folderIn(ModelContext& context, const QString& name = QStringLiteral("F"))
{
    auto folder = Folder::make(name, 0);
    context.insert(folder);
    return folder;
}

// A card that was there before, with order fields that tell whether anything touched it.
std::shared_ptr<ClipCard> existing(ModelContext& context, const std::shared_ptr<Folder>& folder,
                                   const QString& key)
{
    auto card = ClipCard::make({}, QStringLiteral("old"), ClipType::text, folder);
    card->setSortKey(key);
    card->setUpdatedAt(t0);
    card->setNeedsSync(false);
    // Left pending as well, so one helper serves both for stored cards and for cards the context
    // has yet to save.
    context.insert(card);
    return card;
}

std::shared_ptr<ClipCard> newCard(const std::shared_ptr<Folder>& folder,
                                  const QString& content = QStringLiteral("new"))
{
    return ClipCard::make({}, content, ClipType::text, folder);
}

// Empty both for success and for an error that is not a ClipCreation failure, so a test that must
// tell these apart checks the status too.
std::optional<ClipCreation::Failure> failureOf(const Status& status)
{
    return status ? std::nullopt : ClipCreation::failure(status.error());
}

// Makes every save that stores a new card fail on this connection.
void refuseInserts(ModelContext& context)
{
    // Being TEMP, the trigger exists only on this connection. It fires on inserts alone, so
    // updates to cards already stored do not set it off.
    ASSERT_TRUE(context.container()->connection().exec(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
}

} // namespace

// Entry i of keysAfter belongs to the card made from entry i of keys.
struct FrontKeyCase {
    const char* name;
    QStringList keys;      // keys of the folder's saved cards
    QString expectedNew;   // key the new card gets
    QStringList keysAfter; // keys of those cards afterwards
};

class ClipCreationFrontKey : public ::testing::TestWithParam<FrontKeyCase> {};

TEST_P(ClipCreationFrontKey, PlacesTheCardBeforeEveryOther)
{
    const FrontKeyCase& c = GetParam();
    auto context = pinora::testing::memoryContext();
    auto folder = folderIn(*context);
    QList<std::shared_ptr<ClipCard>> cards;
    for (const QString& key : c.keys)
        cards.append(existing(*context, folder, key));
    // Stored before the new card arrives, so any change found on these cards later comes from
    // placing it.
    ASSERT_TRUE(context->save());

    auto card = newCard(folder);
    // With no third argument the card is written to the store as part of the call.
    ASSERT_TRUE(ClipCreation::save(card, *context));

    EXPECT_EQ(card->sortKey(), c.expectedNew);
    QStringList after;
    for (const auto& each : cards)
        after.append(each->sortKey());
    EXPECT_EQ(after, c.keysAfter);
    for (const auto& each : cards) {
        // Only cards whose key changed are marked for sync.
        const bool renumbered = c.keys[cards.indexOf(each)] != each->sortKey();
        EXPECT_EQ(each->needsSync(), renumbered);
        EXPECT_EQ(each->updatedAt() != t0, renumbered);
    }
    EXPECT_TRUE(card->isAttached());
    EXPECT_FALSE(context->hasChanges());
}

// Keys are 18 digits with leading zeros, so text order equals number order, and one step is
// 1000000000. A lowest key of 1000000001 leaves 1, which is still usable. A lowest key of
// 1000000000 would leave 0, so the folder is renumbered from 100000000000000000 upwards, one step
// apart, and the new card gets 099999999000000000. An empty key gives nothing to count down from
// and also forces renumbering; it sorts first and so receives the first key.
INSTANTIATE_TEST_SUITE_P(
    Keys, ClipCreationFrontKey,
    ::testing::Values(
        FrontKeyCase{"EmptyFolder", {}, QStringLiteral("100000000000000000"), {}},
        FrontKeyCase{"FirstKeyTaken",
                     {QStringLiteral("100000000000000000")},
                     QStringLiteral("099999999000000000"),
                     {QStringLiteral("100000000000000000")}},
        FrontKeyCase{"JustEnoughRoom",
                     {QStringLiteral("000000001000000001")},
                     QStringLiteral("000000000000000001"),
                     {QStringLiteral("000000001000000001")}},
        FrontKeyCase{"NoRoomRenumbers",
                     {QStringLiteral("000000001000000000"), QStringLiteral("000000001000000005")},
                     QStringLiteral("099999999000000000"),
                     {QStringLiteral("100000000000000000"), QStringLiteral("100000001000000000")}},
        FrontKeyCase{"EmptyKeyRenumbers",
                     {QString(), QStringLiteral("100000000000000000")},
                     QStringLiteral("099999999000000000"),
                     {QStringLiteral("100000000000000000"), QStringLiteral("100000001000000000")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipCreation, NewCardDatesAndFlags)
{
    auto context = pinora::testing::memoryContext();
    auto folder = folderIn(*context);
    auto card = newCard(folder, QStringLiteral("hello"));
    // The fields set from here on are deliberately wrong or stale, so each check below proves that
    // the save wrote the value itself.
    card->setCreatedAt(t0);
    card->setUpdatedAt(t0.addDays(3));
    card->setNeedsSync(false);
    card->setPreviewText(QStringLiteral("stale"));
    // The link to the folder stays in place; the save must restore the id from it.
    card->setFolderID(std::nullopt);

    ASSERT_TRUE(ClipCreation::save(card, *context));
    EXPECT_EQ(card->updatedAt(), card->createdAt());
    EXPECT_TRUE(card->needsSync());
    EXPECT_EQ(card->folderID(), folder->id());
    EXPECT_EQ(card->previewText(), QStringLiteral("hello"));
}

TEST(ClipCreation, ContentLimitCountsUtf8Bytes)
{
    auto context = pinora::testing::memoryContext();
    auto folder = folderIn(*context);
    int persisted = 0;
    // Stands in for the store write: it reports success and counts its calls, so the huge strings
    // never reach the database.
    const auto keepInMemory = [&persisted](ModelContext&) -> Status {
        ++persisted;
        return {};
    };
    const qsizetype max = ContentLimits::maxBytes;
    // The limit is on encoded bytes, not characters. If it were 10, five two-byte characters would
    // fit exactly and six would make 12 bytes; four three-byte characters would also make 12 and
    // be refused, though four is well below ten.
    const struct {
        QString content;
        bool fits;
    } cases[] = {
        {QString(max, QLatin1Char('a')), true},
        {QString(max + 1, QLatin1Char('a')), false},
        {QString(max / 2, QChar(0x00E9)), true}, // two bytes each
        {QString(max / 2 + 1, QChar(0x00E9)), false},
        {QString(max / 3 + 1, QChar(0x20AC)), false}, // three bytes each
    };
    for (const auto& c : cases) {
        persisted = 0;
        auto card = newCard(folder, c.content);
        const Status saved = ClipCreation::save(card, *context, keepInMemory);
        EXPECT_EQ(saved.ok(), c.fits) << c.content.size();
        // Oversized content is turned away before the persist step, so the count stays 0.
        EXPECT_EQ(persisted, c.fits ? 1 : 0);
        EXPECT_EQ(card->isAttached(), c.fits);
        // An accepted card is still pending in the shared context and would otherwise be there for
        // the next case.
        if (c.fits)
            context->remove(card);
        else
            EXPECT_EQ(failureOf(saved), ClipCreation::Failure::contentTooLarge);
    }
}

TEST(ClipCreation, RefusesMissingOrDeletedFolder)
{
    auto context = pinora::testing::memoryContext();
    auto deleted = folderIn(*context);
    deleted->setDeletedAt(t0);
    // The soft deletion is saved now, so hasChanges at the end can only report something the
    // refused attempts left behind.
    ASSERT_TRUE(context->save());

    // No folder at all and a folder marked as deleted are refused with the same failure.
    for (const auto& folder : {std::shared_ptr<Folder>(), deleted}) {
        auto card = newCard(folder);
        bool persisted = false;
        const Status saved = ClipCreation::save(card, *context, [&](ModelContext&) -> Status {
            persisted = true;
            return {};
        });
        EXPECT_EQ(failureOf(saved), ClipCreation::Failure::missingFolder);
        EXPECT_FALSE(persisted);
        EXPECT_FALSE(card->isAttached());
    }
    EXPECT_FALSE(context->hasChanges());
}

TEST(ClipCreation, FailureIsOnlyReadFromItsOwnDomain)
{
    EXPECT_EQ(ClipCreation::failure(ClipCreation::error(ClipCreation::Failure::missingFolder)),
              ClipCreation::Failure::missingFolder);
    // An error from another domain gives nothing, even if its code happened to match one of the
    // failures.
    EXPECT_EQ(ClipCreation::failure(posixError(1)), std::nullopt);
    // The right domain is not enough either: a code that is no known failure must not be cast into
    // one.
    EXPECT_EQ(ClipCreation::failure(Error{ClipCreation::domain, 99, {}}), std::nullopt);
}

// Cards the context has not saved yet take part: a card inserted or moved into the folder
// must never end up with the same key as the new one.
TEST(ClipCreation, UnsavedCardsOfTheFolderDecide)
{
    auto context = pinora::testing::memoryContext();
    auto folder = folderIn(*context);
    auto otherFolder = folderIn(*context, QStringLiteral("other"));
    existing(*context, folder, QStringLiteral("500000000000000000"));
    auto moved = existing(*context, otherFolder, QStringLiteral("400000000000000000"));
    // Starts level with the other card of the folder; its key is lowered below without a save.
    auto trashed = existing(*context, folder, QStringLiteral("500000000000000000"));
    ASSERT_TRUE(context->save());

    // Changes that must not count: a card of another folder, a soft-deleted card.
    existing(*context, otherFolder, QStringLiteral("000000100000000000"));
    // This would be the lowest key in the folder if the soft deletion, equally unsaved, were
    // overlooked.
    trashed->setSortKey(QStringLiteral("000000200000000000"));
    trashed->setDeletedAt(t0);
    auto card = newCard(folder);
    ASSERT_TRUE(ClipCreation::save(card, *context));
    // One step below 500000000000000000, the only live card in the folder.
    EXPECT_EQ(card->sortKey(), QStringLiteral("499999999000000000"));

    // An unsaved move into the folder counts.
    moved->setFolderID(folder->id());
    moved->setFolder(folder);
    auto second = newCard(folder);
    // The persist function does nothing, so this card stays pending and the next placement has to
    // find it in memory.
    ASSERT_TRUE(ClipCreation::save(second, *context, [](ModelContext&) -> Status { return {}; }));
    EXPECT_EQ(second->sortKey(), QStringLiteral("399999999000000000"));

    // So does an unsaved new card.
    auto third = newCard(folder);
    ASSERT_TRUE(ClipCreation::save(third, *context));
    // One step below the pending second card: 399999999000000000 - 1000000000.
    EXPECT_EQ(third->sortKey(), QStringLiteral("399999998000000000"));
}

TEST(ClipCreation, FailedSaveAfterRenumberingPutsEverythingBack)
{
    auto context = pinora::testing::memoryContext();
    auto folder = folderIn(*context);
    // A key of 7 leaves no room for a step and the other key is empty, so placing a card has to
    // renumber both before the write fails.
    auto a = existing(*context, folder, QStringLiteral("000000000000000007"));
    auto b = existing(*context, folder, QString());
    ASSERT_TRUE(context->save());
    // Installed after the two cards are stored, since it would refuse them as well.
    refuseInserts(*context);

    auto card = newCard(folder);
    const Status saved = ClipCreation::save(card, *context);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().message.contains(QStringLiteral("refused")));
    // The store's own error comes through with its message and is not turned into a ClipCreation
    // failure.
    EXPECT_EQ(ClipCreation::failure(saved.error()), std::nullopt);

    EXPECT_FALSE(card->isAttached());
    EXPECT_FALSE(context->insertedModels().contains(card));
    EXPECT_EQ(a->sortKey(), QStringLiteral("000000000000000007"));
    EXPECT_EQ(b->sortKey(), QString());
    // Undoing the keys is not enough: a date or sync flag left behind would mark as edited a card
    // that did not change.
    for (const auto& each : {a, b}) {
        EXPECT_EQ(each->updatedAt(), t0);
        EXPECT_FALSE(each->needsSync());
    }
}

// A store on disk shared with another process: the front is read from what the store
// holds now, and the write goes through the lease.
TEST(ClipCreation, OnDiskReadsWhatOtherProcessesSaved)
{
    ModelConfiguration configuration;
    configuration.url =
        pinora::testing::makeTempDir(QStringLiteral("creation")) + QStringLiteral("/default.store");
    // Two containers on one file have separate connections and separate objects, much like two
    // processes.
    ModelContext context(*ClipStore::makeContainer(configuration));
    ModelContext other(*ClipStore::makeContainer(configuration));

    auto folder = folderIn(context);
    ASSERT_TRUE(context.save());
    FetchDescriptor<Folder> byID;
    byID.predicate = FolderKey::id == folder->id();
    // The other context needs its own object for the folder; cards inserted there must not link to
    // an object of the first context.
    auto otherFolder = (*other.fetch(byID)).first();
    existing(other, otherFolder, QStringLiteral("300000000000000000"));
    ASSERT_TRUE(other.save());

    auto card = newCard(folder);
    ASSERT_TRUE(writeAsTheWindowDoes(context, [&] { return ClipCreation::save(card, context); }));
    // One step below 300000000000000000, a card this context never inserted or fetched itself.
    EXPECT_EQ(card->sortKey(), QStringLiteral("299999999000000000"));

    // A save refused by the store (a trigger another connection made) leaves the context
    // without the card.
    ASSERT_TRUE(other.container()->connection().exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    auto refused = newCard(folder);
    EXPECT_FALSE(
        writeAsTheWindowDoes(context, [&] { return ClipCreation::save(refused, context); }));
    EXPECT_FALSE(refused->isAttached());
    EXPECT_FALSE(context.hasChanges());
}

// Cards placed one after another before a save: each goes in front of every unsaved card
// of its folder as it stands at that moment, whatever changed among them in between.
TEST(ClipCreation, DeferredPlacementsFollowEveryUnsavedChange)
{
    ModelConfiguration configuration;
    configuration.url =
        pinora::testing::makeTempDir(QStringLiteral("deferred")) + QStringLiteral("/default.store");
    ModelContext context(*ClipStore::makeContainer(configuration));
    auto folder = folderIn(context);
    auto otherFolder = folderIn(context, QStringLiteral("other"));
    ASSERT_TRUE(context.save());
    // Reports success without writing, so each placed card stays pending and can influence the
    // next.
    const auto noSave = [](ModelContext&) -> Status { return {}; };
    const auto place = [&] {
        auto card = newCard(folder);
        EXPECT_TRUE(writeAsTheWindowDoes(
            context, [&] { return ClipCreation::save(card, context, noSave); }));
        return card;
    };

    auto first = place();
    // Copied now, because the key of this card is changed further down while the original value is
    // needed at the end.
    const QString firstPlaced = first->sortKey();
    auto second = place();
    EXPECT_LT(second->sortKey(), firstPlaced);

    // An unsaved card of another folder does not count; moved into this one, it does.
    auto visitor = existing(context, otherFolder, QStringLiteral("000000300000000000"));
    auto third = place();
    EXPECT_LT(third->sortKey(), second->sortKey());
    // The visitor has the lower key but sits in another folder. Had it counted, the third card
    // would have landed below it.
    EXPECT_GT(third->sortKey(), visitor->sortKey());
    visitor->setFolderID(folder->id());
    visitor->setFolder(folder);
    // One step below the visitor, which now belongs to the folder: 300000000000 - 1000000000 =
    // 299000000000.
    EXPECT_EQ(place()->sortKey(), QStringLiteral("000000299000000000"));

    // A key lowered in place counts; cards removed from the context no longer do.
    first->setSortKey(QStringLiteral("000000100000000000"));
    auto lowered = place();
    EXPECT_EQ(lowered->sortKey(), QStringLiteral("000000099000000000"));
    // With both low cards gone, the lowest left is the one placed at 000000299000000000, so the
    // next gets 000000298000000000.
    context.remove(first);
    context.remove(lowered);
    EXPECT_EQ(place()->sortKey(), QStringLiteral("000000298000000000"));

    // After a rollback nothing unsaved is left to go in front of.
    context.rollback();
    // The folder was saved before the first placement and survives the rollback with no cards, so
    // the key is the one an empty folder gave.
    EXPECT_EQ(place()->sortKey(), firstPlaced);
}
