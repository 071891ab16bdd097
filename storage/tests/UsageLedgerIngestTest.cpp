/*
 * Runs the ingest that carries last-use dates from the usage ledger into the ClipCard rows,
 * against a real store and ledger in a fresh container. A test seeds cards through the context,
 * records uses in the ledger, runs the ingest and compares both ends: the cards and what remains
 * in the ledger. Together they pin the order of a run: take the write lease, save the raised
 * dates, and only then drain the ledger, so a failure on the way loses no use. Child processes act
 * as the other lease holder and the other ledger writer.
 */
#include "UsageLedgerIngest.h"

#include "AppGroup.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GuiThreadWaits.h"
#include "ModelContext.h"
#include "SqliteConnection.h"
#include "StoreLease.h"
#include "TestSupport.h"
#include "support/ChildOutput.h"
#include "support/ContainerFixtures.h"
#include "support/LedgerRecorder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::ChildProcess;
using pinora::testing::fileBytes;
using pinora::testing::ledgerRecordArguments;
using pinora::testing::ledgerTime;

namespace {

// Child: holds the store's "write" lease until killed.
int holdWriteLease(const QStringList&)
{
    const ModelConfiguration configuration = ClipStore::configuration(AppGroup::identifier);
    // Acquiring can fail or succeed without giving a lease, and both end the child before it
    // announces "held". The lease sits in this local, so it is kept for as long as announceAndWait
    // blocks.
    auto lease = StoreLease::acquire(configuration, StoreLease::writePurpose);
    if (!lease || !lease.value())
        return 2;
    return pinora::testing::announceAndWait("held");
}
PINORA_CHILD_ROLE("ingest-hold-write-lease", holdWriteLease);

// A fresh container with the store and one folder in it; the ledger is the container's.
// run() waits for the ledger's lock and the store's lease on the caller's thread: it is
// for workers and other processes (the window folds through apply() under a lease it
// waited for without blocking). The tests call it from their own thread.
class UsageLedgerIngestTest : public ::testing::Test {
protected:
    // A member, so that it covers SetUp and the whole test body.
    GuiThreadWaits::AllowWaits workerSide;

    void SetUp() override
    {
        // The container member is built with the fixture, before SetUp runs, so the configuration
        // already resolves to the fresh container.
        auto opened = ClipStore::makeContainer(ClipStore::configuration(AppGroup::identifier));
        ASSERT_TRUE(opened.ok()) << opened.error().message.toStdString();
        store = opened.value();
        context = std::make_unique<ModelContext>(store);
        folder = Folder::make(QStringLiteral("Inbox"), 0);
        context->insert(folder);
        ASSERT_TRUE(context->save());
    }

    // Inserts the card but does not save it; the test saves once its cards are set up. needsSync
    // is cleared so that a true found later can only come from the ingest.
    std::shared_ptr<ClipCard> addCard(std::optional<QDateTime> lastUsedAt,
                                      std::optional<QDateTime> deletedAt = std::nullopt)
    {
        auto card = ClipCard::make(QStringLiteral("title"), QStringLiteral("content"),
                                   ClipType::text, folder);
        card->setLastUsedAt(lastUsedAt);
        card->setDeletedAt(deletedAt);
        card->setNeedsSync(false);
        context->insert(card);
        return card;
    }

    // The card as another process would read it now.
    std::shared_ptr<ClipCard> storedCard(const QUuid& id)
    {
        // A new reading context fetches from the database, so the result shows what was saved and
        // not what the test's own context holds in memory.
        auto reader = ClipStore::makeReadingContext(store->configuration());
        EXPECT_TRUE(reader.ok());
        FetchDescriptor<ClipCard> descriptor;
        descriptor.predicate = CardKey::id == id;
        auto cards = reader.value()->fetch(descriptor);
        EXPECT_TRUE(cards.ok());
        // The context is kept in readers until the fixture ends, because the caller goes on using
        // a card that was fetched through it.
        readers.push_back(std::move(reader).value());
        return cards->isEmpty() ? nullptr : cards->first();
    }

    // Must be declared before ledger: members are built in declaration order, and the ledger's
    // path is looked up in this container. It also outlives the store and the contexts, which are
    // destroyed first.
    const pinora::testing::FreshContainer container;
    const UsageLedgerStore ledger{UsageLedger::path().value_or(QString()),
                                  UsageLedger::lockTimeout};
    std::shared_ptr<ModelContainer> store;
    std::unique_ptr<ModelContext> context;
    std::shared_ptr<Folder> folder;
    std::vector<std::unique_ptr<ModelContext>> readers;
};

} // namespace

TEST_F(UsageLedgerIngestTest, FoldsLaterDatesAndDrainsEveryEntry)
{
    // A day back, so an ingest that stamped updatedAt with the current time would be noticed.
    const QDateTime created = QDateTime::currentDateTimeUtc().addDays(-1);
    auto unused = addCard(std::nullopt);
    auto older = addCard(ledgerTime(50));
    auto newer = addCard(ledgerTime(500));
    auto deleted = addCard(std::nullopt, ledgerTime(10));
    for (const auto& card : {unused, older, newer, deleted})
        card->setUpdatedAt(created);
    ASSERT_TRUE(context->save());

    const QUuid missing = QUuid::createUuid();
    // One entry for each outcome: no date becomes 100, 50 rises to 200, 500 stays because 300 is
    // earlier, the deleted card is left without a date, and the last identifier has no card at
    // all.
    for (const auto& [id, seconds] : QList<std::pair<QUuid, double>>{{unused->id(), 100},
                                                                     {older->id(), 200},
                                                                     {newer->id(), 300},
                                                                     {deleted->id(), 400},
                                                                     {missing, 600}})
        ASSERT_TRUE(ledger.record(id, ledgerTime(seconds)));

    ASSERT_TRUE(UsageLedgerIngest::run(*context));

    struct Expected {
        QUuid id;
        std::optional<QDateTime> lastUsedAt;
    };
    for (const Expected& e :
         {Expected{unused->id(), ledgerTime(100)}, Expected{older->id(), ledgerTime(200)},
          Expected{newer->id(), ledgerTime(500)}, Expected{deleted->id(), std::nullopt}}) {
        const auto card = storedCard(e.id);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->lastUsedAt(), e.lastUsedAt) << e.id.toString().toStdString();
        EXPECT_EQ(card->updatedAt(), created) << "a use is no edit";
        EXPECT_FALSE(card->needsSync()) << "a use is not synced";
    }
    // The entries that changed no row are drained as well; left in place, they would be read again
    // by every later ingest. The emptied ledger stays as a file holding an empty object.
    EXPECT_EQ(fileBytes(ledger.path()), QByteArray("{}"));
}

TEST_F(UsageLedgerIngestTest, EmptyOrMissingLedgerTakesNoLeaseAndWritesNothing)
{
    ChildProcess holder(pinora::testing::startChild(QStringLiteral("ingest-hold-write-lease")));
    // Waiting for the word makes sure the child has the lease before the first run; otherwise the
    // test could pass without any contention.
    ASSERT_TRUE(pinora::testing::readUntil(*holder, "held").contains("held"));

    // With the lease held elsewhere, taking it would fail as busy.
    EXPECT_TRUE(UsageLedgerIngest::run(*context));
    // Looking for a ledger does not create one.
    EXPECT_FALSE(QFileInfo::exists(ledger.path()));

    pinora::testing::writeFile(ledger.path(), "{}");
    EXPECT_TRUE(UsageLedgerIngest::run(*context));
    EXPECT_EQ(fileBytes(ledger.path()), QByteArray("{}"));

    // Something to fold does need the lease; the ledger stays for the next ingest.
    auto card = addCard(std::nullopt);
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(ledger.record(card->id(), ledgerTime(100)));
    // The lease is refused before any entry is dropped, so the use recorded at 100 is still there
    // afterwards.
    const Status busy = UsageLedgerIngest::run(*context);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.error(), posixError(EBUSY));
    EXPECT_EQ(ledger.load().value(), (UsageDates{{card->id(), ledgerTime(100)}}));
}

TEST_F(UsageLedgerIngestTest, WithoutContainerNothingHappens)
{
    auto card = addCard(std::nullopt);
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(ledger.record(card->id(), ledgerTime(100)));
    // Placed after the seeding, because from here on the container cannot be found. The run then
    // counts as a success with nothing to do, even though the store is open and a use was
    // recorded.
    const pinora::testing::NoContainer noContainer;
    EXPECT_TRUE(UsageLedgerIngest::run(*context));
    EXPECT_EQ(card->lastUsedAt(), std::nullopt);
}

// Another process records uses while the ingest saves: a later use of a folded card and a
// first use of another card both outlive the drain.
TEST_F(UsageLedgerIngestTest, UsesRecordedByAnotherProcessDuringTheIngestSurvive)
{
    auto folded = addCard(std::nullopt);
    auto other = addCard(std::nullopt);
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(ledger.record(folded->id(), ledgerTime(100)));

    int childExit = -1;
    // The slot runs inside save(), on the same thread, so the child has finished before the ingest
    // goes on to drain the ledger. The child writes to that ledger, so the ingest must not hold
    // the ledger's lock while it saves.
    QObject::connect(context.get(), &ModelContext::didSave, [&] {
        childExit =
            pinora::testing::runChild(
                QStringLiteral("ledger-record"),
                ledgerRecordArguments(ledger.path(), {{folded->id(), 150}, {other->id(), 120}}))
                .exitCode;
    });
    ASSERT_TRUE(UsageLedgerIngest::run(*context));
    ASSERT_EQ(childExit, 0);

    // The store gets 100, the date read before the save. The ledger has 150 for that card by the
    // time of the drain, which is not what was folded, so the entry stays for another run.
    EXPECT_EQ(storedCard(folded->id())->lastUsedAt(), ledgerTime(100));
    EXPECT_EQ(ledger.load().value(),
              (UsageDates{{folded->id(), ledgerTime(150)}, {other->id(), ledgerTime(120)}}));
}

TEST_F(UsageLedgerIngestTest, FailedSaveRestoresEveryRaisedDateAndKeepsTheLedger)
{
    auto neverUsed = addCard(std::nullopt);
    auto usedBefore = addCard(ledgerTime(50));
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(ledger.record(neverUsed->id(), ledgerTime(100)));
    ASSERT_TRUE(ledger.record(usedBefore->id(), ledgerTime(200)));
    const QByteArray ledgerBefore = fileBytes(ledger.path()).value_or(QByteArray());

    // Set up after the cards are stored, so the inserts pass and the ingest's own UPDATE is the
    // first to be refused. That makes the save fail after the dates were already raised in memory.
    ASSERT_TRUE(store->connection().exec(
        QStringLiteral("CREATE TRIGGER refuse_updates BEFORE UPDATE ON ClipCard "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END")));

    const Status ingested = UsageLedgerIngest::run(*context);
    ASSERT_FALSE(ingested.ok());
    EXPECT_TRUE(ingested.error().message.contains(QStringLiteral("refused")))
        << ingested.error().message.toStdString();
    // These are the context's own objects, not fresh reads. If the raised dates stayed in them, a
    // later save of this context could write them although the ingest had reported failure.
    EXPECT_EQ(neverUsed->lastUsedAt(), std::nullopt);
    EXPECT_EQ(usedBefore->lastUsedAt(), ledgerTime(50));
    EXPECT_EQ(fileBytes(ledger.path()), ledgerBefore);
}

// Another process saved a later use after this context fetched the card: folding an
// earlier ledger date must not lower it.
TEST_F(UsageLedgerIngestTest, NeverLowersAUseSavedElsewhereMeanwhile)
{
    auto card = addCard(ledgerTime(50));
    ASSERT_TRUE(context->save());

    // A second container on the same configuration plays the other process: its context has its
    // own copy of the card.
    auto otherStore = ClipStore::makeContainer(store->configuration());
    ASSERT_TRUE(otherStore.ok());
    ModelContext other(otherStore.value());
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id == card->id();
    auto theirs = other.fetch(descriptor);
    ASSERT_TRUE(theirs.ok() && theirs->size() == 1);
    theirs->first()->setLastUsedAt(ledgerTime(500));
    theirs->first()->setUpdatedAt(QDateTime::currentDateTimeUtc().addSecs(60));
    ASSERT_TRUE(other.save());

    ASSERT_TRUE(ledger.record(card->id(), ledgerTime(300)));
    // This context still holds 50, and 300 is later than that. Comparing with the copy in memory
    // alone would write 300 over the stored 500.
    ASSERT_TRUE(UsageLedgerIngest::run(*context));

    EXPECT_EQ(storedCard(card->id())->lastUsedAt(), ledgerTime(500));
}
