/*
 * Exercises the starter content of an empty library: seeding it, recording it, and later telling
 * whether the user has changed it. Seeding writes two folders and six cards to the store and their
 * ids to a defaults suite; the untouched checks then compare the live models with that record.
 * Most tests therefore begin with a library seeded in memory and alter one thing at a time. Others
 * use a store on disk, where a child process holds the write lease, to check that waiting for it
 * neither blocks the event loop nor leaves half a seed behind.
 */
#include "StarterFolders.h"

#include "AppGroup.h"
#include "AwaitTask.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "DefaultsSuite.h"
#include "Folder.h"
#include "L10n.h"
#include "MemoryDefaultsSuite.h"
#include "StoreLease.h"
#include "TestSupport.h"
#include "UuidText.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"
#include "support/LeaseHolder.h"
#include "support/MemoryStore.h"

#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cerrno>

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::memoryContext;

namespace {

QList<std::shared_ptr<Folder>> liveFolders(ModelContext& context)
{
    return Folder::live(context);
}

// The comparison with CardKey::folderID builds a predicate for the query, not a bool. folderSort()
// gives the folder's own card order, which the seeding tests rely on when they compare by
// position. A failed fetch is not handled, as value() is taken directly.
QList<std::shared_ptr<ClipCard>> cardsIn(ModelContext& context, const QUuid& folderID)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::folderID == folderID;
    descriptor.sortBy = ClipCard::folderSort();
    return context.fetch(descriptor).value();
}

// A library seeded into a fresh store in memory.
struct Seeded {
    std::unique_ptr<ModelContext> context = memoryContext();
    MemoryDefaultsSuite suite;
    std::shared_ptr<Folder> first;

    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow. If seeding fails, or succeeds without creating anything, first stays null.
    Seeded()
    {
        auto seeded = StarterFolders::createIfNeeded(*context, suite);
        EXPECT_TRUE(seeded.ok());
        if (seeded)
            first = *seeded;
    }
    // Needs first to be set, since its id selects the cards. Each call fetches again, so the list
    // follows later changes to the store.
    QList<std::shared_ptr<ClipCard>> cards() { return cardsIn(*context, first->id()); }
};

} // namespace

TEST(StarterFolders, EmptyLibraryGetsTwoFoldersAndSixCardsInTheFirst)
{
    Seeded library;
    ASSERT_NE(library.first, nullptr);
    // createIfNeeded saves by itself; the caller has nothing left to write.
    EXPECT_FALSE(library.context->hasChanges());

    const auto folders = liveFolders(*library.context);
    ASSERT_EQ(folders.size(), 2);
    // Compares pointers: the fetch must give the very object that seeding returned, not a second
    // copy of the same row.
    EXPECT_EQ(folders[0], library.first);
    EXPECT_EQ(folders[0]->name(), l10n::text(QStringLiteral("folder.starter.favorites")));
    EXPECT_EQ(folders[1]->name(), l10n::text(QStringLiteral("folder.starter.aiPrompts")));
    EXPECT_EQ(folders[0]->sortOrder(), 0);
    EXPECT_EQ(folders[1]->sortOrder(), 1);
    EXPECT_TRUE(cardsIn(*library.context, folders[1]->id()).isEmpty());

    const QList<ClipType> types = {ClipType::text,     ClipType::text,  ClipType::link,
                                   ClipType::richText, ClipType::color, ClipType::text};
    // The keys are 18 digits wide, so their text order equals their numeric order. Neighbours lie
    // 1,000,000,000 apart, which leaves room to place a card between two others without
    // renumbering.
    const QStringList keys = {
        QStringLiteral("100000000000000000"), QStringLiteral("100000001000000000"),
        QStringLiteral("100000002000000000"), QStringLiteral("100000003000000000"),
        QStringLiteral("100000004000000000"), QStringLiteral("100000005000000000")};
    const auto cards = library.cards();
    ASSERT_EQ(cards.size(), 6);
    // The starters come in seeding order and the fetched cards in folder order, so comparing them
    // index by index also proves that the sort keys keep the intended order.
    const auto starters = StarterFolders::cards();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->title(), starters[i].title);
        EXPECT_EQ(cards[i]->content(), starters[i].content);
        EXPECT_EQ(cards[i]->type(), types[i]);
        EXPECT_EQ(cards[i]->sortKey(), keys[i]);
        // Equal dates are what later marks a card as never edited, so seeding must set both to the
        // same moment.
        EXPECT_EQ(cards[i]->updatedAt(), cards[i]->createdAt());
        EXPECT_EQ(cards[i]->folderID(), library.first->id());
        // The cards wait to be uploaded, but the backend does not know them yet; untouchedContent
        // depends on the second flag.
        EXPECT_TRUE(cards[i]->needsSync());
        EXPECT_FALSE(cards[i]->serverKnown());
        EXPECT_FALSE(cards[i]->previewText().isEmpty());
    }
    EXPECT_EQ(cards[4]->content(), QStringLiteral("#2ACCFF"));
    // The link may be translated, so only its form is checked: absolute, with a scheme starting
    // with "http", which admits https too.
    const QUrl site(cards[2]->content());
    EXPECT_TRUE(site.isValid() && !site.isRelative() && site.scheme().startsWith(u"http"))
        << cards[2]->content().toStdString();
    // Texts shown to the user come from the string table, not from its keys.
    EXPECT_NE(cards[0]->title(), QStringLiteral("card.starter.tap.title"));
}

TEST(StarterFolders, SeedIsRecordedCardsFirstThenFoldersByUpperCaseId)
{
    Seeded library;
    QVariantList cardIDs;
    for (const auto& card : library.cards())
        cardIDs.append(uuidText(card->id()));
    // Lists compare element by element, so this pins the order of the recorded ids as well as
    // their spelling.
    EXPECT_EQ(library.suite.array(StarterFolders::cardIDsKey), cardIDs);

    QVariantMap folders;
    for (const auto& folder : liveFolders(*library.context))
        folders.insert(uuidText(folder->id()), folder->name());
    EXPECT_EQ(library.suite.dictionary(StarterFolders::foldersKey), folders);

    QList<QUuid> ids;
    for (const auto& card : library.cards())
        ids.append(card->id());
    // Reading the record back must give the same ids in the same order, which closes the round
    // trip through text.
    EXPECT_EQ(StarterFolders::starterCardIDs(library.suite), ids);
}

TEST(StarterFolders, LibraryWithAnyLiveFolderIsNotSeeded)
{
    struct Case {
        const char* name;
        bool saved;
    };
    // The second case shows that a folder merely inserted, not yet saved, already counts as a live
    // folder.
    for (const Case& c : {Case{"saved folder", true}, Case{"unsaved folder", false}}) {
        SCOPED_TRACE(c.name);
        auto context = memoryContext();
        MemoryDefaultsSuite suite;
        context->insert(Folder::make(QStringLiteral("Mine"), 5));
        if (c.saved) {
            ASSERT_TRUE(context->save().ok());
        }

        const auto seeded = StarterFolders::createIfNeeded(*context, suite);
        ASSERT_TRUE(seeded.ok());
        // Success with a null folder means that no seed was needed. Callers must check for it
        // separately from an error.
        EXPECT_EQ(*seeded, nullptr);
        // The unsaved folder is still pending afterwards: the call neither saves nor discards what
        // the caller had inserted.
        EXPECT_EQ(context->insertedModels().size(), c.saved ? 0 : 1);
        EXPECT_FALSE(suite.array(StarterFolders::cardIDsKey));
        EXPECT_FALSE(suite.dictionary(StarterFolders::foldersKey));
    }
}

TEST(StarterFolders, SeedsAgainOnceEveryFolderIsSoftDeleted)
{
    Seeded library;
    const auto firstIDs = StarterFolders::starterCardIDs(library.suite);
    // With its two folders still live, the library counts as filled and a second call does
    // nothing.
    ASSERT_EQ(StarterFolders::createIfNeeded(*library.context, library.suite).value(), nullptr);

    // Soft deletion keeps the rows but takes them out of Folder::live, which is what the check for
    // an empty library goes by.
    for (const auto& folder : liveFolders(*library.context))
        folder->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(library.context->save().ok());

    const auto again = StarterFolders::createIfNeeded(*library.context, library.suite);
    ASSERT_TRUE(again.ok());
    ASSERT_NE(*again, nullptr);
    EXPECT_NE((*again)->id(), library.first->id());
    EXPECT_EQ(liveFolders(*library.context).size(), 2);

    // The new seed replaces the old record instead of adding to it: six ids, not twelve, and none
    // from the first round.
    const auto secondIDs = StarterFolders::starterCardIDs(library.suite);
    EXPECT_EQ(secondIDs.size(), 6);
    for (const QUuid& id : secondIDs)
        EXPECT_FALSE(firstIDs.contains(id));
    EXPECT_EQ(StarterFolders::starterFolders(library.suite).size(), 2);
    EXPECT_TRUE(StarterFolders::starterFolders(library.suite).contains((*again)->id()));
}

TEST(StarterFolders, FailedSaveTakesTheSeedOutOfTheContextAndRecordsNothing)
{
    pinora::testing::FreshContainer container;
    const auto configuration = ClipStore::configuration(QStringLiteral("group.starter.test"));
    ASSERT_TRUE(ClipStore::makeContainer(configuration).ok());
    // A reader may not save, so the seed's save fails after the inserts.
    auto reader = ClipStore::makeReadingContext(configuration);
    ASSERT_TRUE(reader.ok());
    MemoryDefaultsSuite suite;

    const auto seeded = pinora::testing::writeAsTheWindowDoes<std::shared_ptr<Folder>>(
        **reader, [&] { return StarterFolders::createIfNeeded(**reader, suite); });
    ASSERT_FALSE(seeded.ok());
    // Had the inserts stayed pending, a later save of this context could write a seed that was
    // reported as failed. The record stays empty for the same reason: it would name cards that do
    // not exist.
    EXPECT_FALSE((*reader)->hasChanges());
    EXPECT_TRUE(liveFolders(**reader).isEmpty());
    EXPECT_FALSE(suite.array(StarterFolders::cardIDsKey));
    EXPECT_FALSE(suite.dictionary(StarterFolders::foldersKey));
}

// The seed a paste into an empty library needs, while another process holds the store.
class SeedWhileHeld : public ::testing::Test {
protected:
    // Members are built in the order declared, and this order matters: the store is created before
    // the child takes its write lease. They are destroyed in reverse, so the child goes first.
    pinora::testing::FreshContainer directory;
    ModelConfiguration configuration = ClipStore::configuration(QStringLiteral("group.seed.wait"));
    std::shared_ptr<ModelContainer> container = ClipStore::makeContainer(configuration).value();
    ModelContext context{container};
    pinora::testing::ChildProcess holder =
        pinora::testing::holdLeaseInChild(configuration.url, StoreLease::writePurpose);
};

// The seed is written apart from the window: its record in the app group is made on
// another thread, and the window's context gets the first folder read back.
TEST_F(SeedWhileHeld, WaitsForTheLeaseWithTheEventLoopRunningThenSeeds)
{
    // Atomic because the handler writes it on whichever thread changes the defaults, while the
    // test reads it on its own.
    std::atomic<QThread*> recordedOn = nullptr;
    // Connected without a receiver object, the lambda runs directly in the emitting thread, so
    // currentThread() names the thread that made the record.
    const QMetaObject::Connection watch = QObject::connect(
        &AppGroup::defaults(), &DefaultsSuite::valueChanged, [&recordedOn](const QString& key) {
            if (key == StarterFolders::cardIDsKey)
                recordedOn = QThread::currentThread();
        });
    // The outer optional tells whether the task has finished, the inner result how it ended.
    std::optional<Result<std::shared_ptr<Folder>>> seeded;
    QCoro::connect(StarterFolders::createWhenNeeded(context), &context,
                   [&](Result<std::shared_ptr<Folder>> result) { seeded = std::move(result); });
    // The timer can fire only if the event loop is turning. Three ticks with no result yet show
    // that the task waits without blocking this thread.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return ticks >= 3; }));
    EXPECT_FALSE(seeded.has_value());
    EXPECT_TRUE(liveFolders(context).isEmpty());

    // Ends the child and with it the hold on the lease, so the waiting task can go on.
    holder.reset();
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return seeded.has_value(); }));
    ASSERT_TRUE(seeded->ok()) << seeded->error().message.toStdString();
    ASSERT_NE(seeded->value(), nullptr);
    // Models belong to one context. The folder was written elsewhere, so it has to be fetched into
    // the window's context before it is handed over.
    EXPECT_EQ(seeded->value()->modelContext(), &context);
    EXPECT_EQ(liveFolders(context).size(), 2);
    QObject::disconnect(watch);
    // Checked first because null would also differ from the main thread, and the next line would
    // then pass although nothing was recorded.
    EXPECT_NE(recordedOn.load(), nullptr);
    EXPECT_NE(recordedOn.load(), QCoreApplication::instance()->thread());
}

TEST_F(SeedWhileHeld, ALeaseThatStaysBusyGivesBusyAndLeavesNothingHalfMade)
{
    // The child keeps the lease throughout this test, so the wait must run out; 50 ms keeps the
    // test short.
    pinora::testing::ShortUserWritePatience patience(std::chrono::milliseconds(50));
    const auto seeded = pinora::testing::await(StarterFolders::createWhenNeeded(context));
    ASSERT_FALSE(seeded.ok());
    // The caller gets the plain POSIX error and can tell a busy store from other failures.
    EXPECT_EQ(seeded.error(), posixError(EBUSY));
    EXPECT_FALSE(context.hasChanges());
    EXPECT_TRUE(liveFolders(context).isEmpty());
}

TEST_F(SeedWhileHeld, ALibraryWithAFolderIsAnsweredWithoutTheLease)
{
    context.insert(Folder::make(QStringLiteral("Mine"), 0));
    // This direct save succeeds although the child holds the lease: the lease is a matter between
    // those who ask for it, not a lock on the database itself.
    ASSERT_TRUE(context.save().ok());
    // The child is still holding the lease here. If the task asked for it before looking for
    // folders, it would end in a busy error instead of a null folder.
    const auto seeded = pinora::testing::await(StarterFolders::createWhenNeeded(context));
    ASSERT_TRUE(seeded.ok());
    EXPECT_EQ(seeded.value(), nullptr);
}

TEST(StarterFolders, StoredIdsAreReadLeniently)
{
    const QString a = QStringLiteral("5F0C2B1E-8A44-4C1D-9A77-0B6E3E2D9F10");
    const QString b = QStringLiteral("0B6E3E2D-9F10-4C1D-9A77-5F0C2B1E8A44");
    struct CardCase {
        const char* name;
        QVariant stored;
        QList<QUuid> expected;
    };
    // Two levels of leniency: a value of the wrong type, even one number among strings, empties
    // the whole list, while a string that is no UUID is merely skipped.
    const QList<CardCase> cardCases = {
        {"missing", QVariant(), {}},
        {"not an array", QVariant(a), {}},
        {"an array holding a non-string", QVariant(QVariantList{a, qint64(3)}), {}},
        {"unparsable entries skipped, order kept",
         QVariant(QVariantList{b, QStringLiteral("nope"), a}),
         {*parseUuid(b), *parseUuid(a)}},
    };
    for (const CardCase& c : cardCases) {
        MemoryDefaultsSuite suite;
        // An invalid QVariant stands for a key that was never set, so nothing is stored for that
        // case.
        if (c.stored.isValid())
            suite.setValue(StarterFolders::cardIDsKey, c.stored);
        EXPECT_EQ(StarterFolders::starterCardIDs(suite), c.expected) << c.name;
    }

    struct FolderCase {
        const char* name;
        QVariant stored;
        QHash<QUuid, QString> expected;
    };
    // The same two levels apply to the dictionary: the number stored under b also costs the good
    // entry under a, but the unparsable key "x" drops out alone.
    const QList<FolderCase> folderCases = {
        {"missing", QVariant(), {}},
        {"not a dictionary", QVariant(QVariantList{a}), {}},
        {"a non-string value empties it all",
         QVariant(QVariantMap{{a, QStringLiteral("Favorites")}, {b, qint64(1)}}),
         {}},
        {"unparsable keys skipped",
         QVariant(QVariantMap{{a, QStringLiteral("Favorites")},
                              {QStringLiteral("x"), QStringLiteral("y")}}),
         {{*parseUuid(a), QStringLiteral("Favorites")}}},
    };
    for (const FolderCase& c : folderCases) {
        MemoryDefaultsSuite suite;
        if (c.stored.isValid())
            suite.setValue(StarterFolders::foldersKey, c.stored);
        EXPECT_EQ(StarterFolders::starterFolders(suite), c.expected) << c.name;
    }
}

TEST(StarterFolders, StarterCardStaysUntouchedUntilUsedOrEdited)
{
    Seeded library;
    const auto cards = library.cards();
    ASSERT_EQ(cards.size(), 6);
    EXPECT_TRUE(StarterFolders::isUntouchedCard(*cards[0], library.suite));

    cards[1]->setLastUsedAt(QDateTime::currentDateTimeUtc());
    EXPECT_FALSE(StarterFolders::isUntouchedCard(*cards[1], library.suite));

    // One millisecond between creation and update is enough to count as an edit; there is no
    // tolerance.
    cards[2]->setUpdatedAt(cards[2]->createdAt().addMSecs(1));
    EXPECT_FALSE(StarterFolders::isUntouchedCard(*cards[2], library.suite));

    // This card was never used and its dates are equal, so the missing id in the record is all
    // that sets it apart from a starter card.
    auto own = ClipCard::make({}, QStringLiteral("mine"), ClipType::text, library.first);
    own->setUpdatedAt(own->createdAt());
    EXPECT_FALSE(StarterFolders::isUntouchedCard(*own, library.suite));
}

TEST(StarterFolders, FoldersAreUntouchedOnlyAsSeeded)
{
    Seeded library;
    const auto folders = liveFolders(*library.context);
    ASSERT_EQ(folders.size(), 2);
    EXPECT_TRUE(StarterFolders::areUntouched(folders, library.suite));
    // The order of the folders does not matter, but the set must be complete: one folder alone, or
    // none, is not the seed.
    EXPECT_TRUE(StarterFolders::areUntouched({folders[1], folders[0]}, library.suite));
    EXPECT_FALSE(StarterFolders::areUntouched({folders[0]}, library.suite));
    EXPECT_FALSE(StarterFolders::areUntouched({}, library.suite));
    // The ids still match after the rename, so this fails on the name stored beside the id.
    folders[1]->setName(QStringLiteral("Prompts"));
    EXPECT_FALSE(StarterFolders::areUntouched(folders, library.suite));
}

TEST(StarterFolders, WithoutARecordedSeedTheStarterNamesDecide)
{
    MemoryDefaultsSuite suite;
    const QList<QString> names = StarterFolders::folderNames();
    // The folders get new ids and join no context, so their names are all that can link them to
    // the starters.
    const auto named = [](const QList<QString>& list) {
        QList<std::shared_ptr<Folder>> folders;
        for (const QString& name : list)
            folders.append(Folder::make(name, 0));
        return folders;
    };
    // Both starter names must be present, in either order. One alone, or one beside a folder of
    // another name, does not pass.
    EXPECT_TRUE(StarterFolders::areUntouched(named({names[1], names[0]}), suite));
    EXPECT_FALSE(StarterFolders::areUntouched(named({names[0]}), suite));
    EXPECT_FALSE(StarterFolders::areUntouched(named({names[0], QStringLiteral("Work")}), suite));
    EXPECT_FALSE(StarterFolders::areUntouched({}, suite));
}

TEST(StarterFolders, UntouchedContentIsTheSeedNobodyChangedOrUploaded)
{
    Seeded library;
    auto folders = liveFolders(*library.context);
    ASSERT_EQ(folders.size(), 2);
    auto cards = library.cards();
    ASSERT_EQ(cards.size(), 6);

    auto all = StarterFolders::untouchedContent(*library.context, library.suite);
    ASSERT_TRUE(all.ok());
    // Right after seeding, everything qualifies, which gives the baseline for the changes below.
    EXPECT_EQ(all->cards.size(), 6);
    EXPECT_EQ(all->folders, folders);

    // A copied card is touched; it keeps its folder from counting as untouched.
    cards[0]->setLastUsedAt(QDateTime::currentDateTimeUtc());
    // An uploaded card may be on the backend.
    cards[1]->setServerKnown(true);
    // A renamed folder is the user's now.
    folders[1]->setName(QStringLiteral("Prompts"));
    ASSERT_TRUE(library.context->save().ok());

    auto some = StarterFolders::untouchedContent(*library.context, library.suite);
    ASSERT_TRUE(some.ok());
    // Six cards less the used one and the uploaded one leaves four. A card is judged by itself and
    // still qualifies when its folder does not.
    EXPECT_EQ(some->cards.size(), 4);
    EXPECT_FALSE(some->cards.contains(cards[0]));
    EXPECT_FALSE(some->cards.contains(cards[1]));
    // The two folders drop out for different reasons: the first holds cards that no longer count
    // as untouched, the second has a new name.
    EXPECT_TRUE(some->folders.isEmpty());
}

TEST(StarterFolders, LocalDeletionsDoNotSpoilAFolderButAddedCardsDo)
{
    Seeded library;
    // The deleted card is not part of the seed, yet it sits in the first folder. Only live cards
    // may decide whether the folder is still as seeded.
    auto deleted = ClipCard::make({}, QStringLiteral("gone"), ClipType::text, library.first);
    deleted->setDeletedAt(QDateTime::currentDateTimeUtc());
    library.context->insert(deleted);
    ASSERT_TRUE(library.context->save().ok());

    auto content = StarterFolders::untouchedContent(*library.context, library.suite);
    ASSERT_TRUE(content.ok());
    EXPECT_TRUE(content->folders.contains(library.first));

    // A live card with an id outside the record is the user's own, so its folder must no longer be
    // offered as untouched.
    auto added = ClipCard::make({}, QStringLiteral("mine"), ClipType::text, library.first);
    library.context->insert(added);
    ASSERT_TRUE(library.context->save().ok());
    content = StarterFolders::untouchedContent(*library.context, library.suite);
    ASSERT_TRUE(content.ok());
    EXPECT_FALSE(content->folders.contains(library.first));
    // The second starter folder has no cards and stays untouched: an added card affects only the
    // folder it is in.
    EXPECT_EQ(content->folders.size(), 1);
}

TEST(StarterFolders, NothingIsUntouchedWithoutARecordedSeed)
{
    auto context = memoryContext();
    MemoryDefaultsSuite suite;
    // Matching names satisfy areUntouched when no seed is recorded, but not untouchedContent,
    // which goes by recorded ids alone. Folders that merely share the starter names are therefore
    // left out.
    for (const QString& name : StarterFolders::folderNames())
        context->insert(Folder::make(name, 0));
    ASSERT_TRUE(context->save().ok());
    auto content = StarterFolders::untouchedContent(*context, suite);
    ASSERT_TRUE(content.ok());
    EXPECT_TRUE(content->cards.isEmpty());
    EXPECT_TRUE(content->folders.isEmpty());
}
