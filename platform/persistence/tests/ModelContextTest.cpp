/*
 * Exercises the persistence layer against real SQLite stores: object identity, change tracking,
 * saving, fetching and cascading deletes through contexts, then opening, upgrading, sharing and
 * indexing of stores. A typical test builds a configuration, opens a container, wraps it in a
 * context, inserts records and saves. Results are often read back through a further context,
 * because a context keeps the values it has read. A second open of the same path gives a second
 * connection and plays another process, while two contexts on one container share a connection.
 * The helpers record their own failures and then hand back null or empty values, so a test runs on
 * after them.
 */
#include "FormerLayoutStore.h"
#include "GuiThreadGuard.h"
#include "LogCapture.h"
#include "ModelContext.h"
#include "ModelContainer.h"
#include "PersistenceError.h"
#include "SaveNotifications.h"
#include "SqliteConnection.h"
#include "StoreFiles.h"
#include "StoreUpgrade.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUuid>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace pinora;

namespace {

// Only a path is chosen here. No store file exists until a writer opens the configuration, and the
// tests that ask about a missing store depend on that.
ModelConfiguration fileStore(const QString& name = QStringLiteral("store"))
{
    ModelConfiguration c;
    c.url = pinora::testing::makeTempDir(name) + QStringLiteral("/default.store");
    return c;
}

// There is no path to open a second time or to measure, so tests that need another process, a
// reader or the size of a file take fileStore instead.
ModelConfiguration memoryStore()
{
    ModelConfiguration c;
    c.isStoredInMemoryOnly = true;
    return c;
}

// The configuration is taken by value, so the caller's own copy still allows saving and can go on
// opening writers on the same path.
ModelConfiguration readerOf(ModelConfiguration c)
{
    c.allowsSave = false;
    return c;
}

// A failed open is recorded and gives null, but the calling test runs on. Tests in which the open
// is meant to fail call ModelContainer::open themselves and look at the error.
std::shared_ptr<ModelContainer> open(const ModelConfiguration& c)
{
    auto container = ModelContainer::open(Schema{}, c);
    EXPECT_TRUE(container.ok()) << (container ? "" : container.error().message.toStdString());
    return container ? *container : nullptr;
}

// A card is tied to its folder twice: by the link to the folder object, which isLinkedTo answers
// from, and by the folderID column, which predicates can compare. Both are set so that either way
// of asking gives the same folder.
std::shared_ptr<StoredCard> newCard(const QString& title,
                                    const std::shared_ptr<StoredFolder>& folder = nullptr)
{
    auto card = std::make_shared<StoredCard>(StoredCard::NewRecord{});
    card->setTitle(title);
    if (folder) {
        card->setStoredFolder(folder);
        card->setFolderID(folder->id());
    }
    return card;
}

std::shared_ptr<StoredFolder> newFolder(const QString& name)
{
    auto folder = std::make_shared<StoredFolder>(StoredFolder::NewRecord{});
    folder->setName(name);
    return folder;
}

// ASSERT_TRUE returns from the function it stands in, which therefore has to be void. After a
// failed save the test is marked as failed, but its next line still runs.
void saveOrFail(ModelContext& context)
{
    const Status status = context.save();
    ASSERT_TRUE(status.ok()) << status.error().message.toStdString();
}

// With no descriptor given, all stored cards are fetched. An error gives an empty list and also a
// recorded failure, so a test that expects no cards cannot pass because its query broke.
QList<std::shared_ptr<StoredCard>> fetchCards(ModelContext& context,
                                              FetchDescriptor<StoredCard> descriptor = {})
{
    auto cards = context.fetch(descriptor);
    EXPECT_TRUE(cards.ok()) << (cards ? "" : cards.error().message.toStdString());
    return cards ? *cards : QList<std::shared_ptr<StoredCard>>{};
}

// Null means that the store has no such row, or that the fetch failed, which is recorded as well.
// The descriptor does not ask for pending changes, so a card that was inserted but not yet saved
// is not looked for.
std::shared_ptr<StoredCard> cardWithId(ModelContext& context, const QUuid& id)
{
    FetchDescriptor<StoredCard> d;
    d.predicate = CardKey::id == id;
    const auto cards = fetchCards(context, d);
    return cards.isEmpty() ? nullptr : cards.first();
}

// The order of the cards is kept, so tests of sorting compare the result directly with the list
// they expect.
QStringList titles(const QList<std::shared_ptr<StoredCard>>& cards)
{
    QStringList out;
    for (const auto& card : cards)
        out << card->title();
    return out;
}

// The titles on disk, read through a context of its own (a context keeps what it read).
QStringList storedTitles(const ModelConfiguration& configuration)
{
    ModelContext reader(open(readerOf(configuration)));
    auto out = titles(fetchCards(reader));
    // The fetch names no order, so the titles are sorted here and callers list what they expect
    // alphabetically: "edited here" before "moved before the removal".
    out.sort();
    return out;
}

SqlValue pragma(const ModelContainer& container, const char* name)
{
    auto statement =
        container.connection().prepare(QStringLiteral("PRAGMA ") + QLatin1String(name));
    EXPECT_TRUE(statement.ok());
    if (!statement)
        return nullptr;
    SqliteQuery query(container.connection(), *statement);
    auto row = query.next();
    return row && *row ? query.column(0) : SqlValue(nullptr);
}

// Every statement a connection runs while it lives.
class StatementLog {
public:
    // SQLite is handed the address of this object, so the log must stay where it was built and
    // must end before its connection closes. Tests declare it after the container for that reason.
    explicit StatementLog(const ModelContainer& container) : m_db(container.connection().handle())
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementLog::record, this);
    }
    // An empty mask and a null callback end the tracing. Without this the connection would call
    // into a destroyed object at its next statement.
    ~StatementLog() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    const QStringList& statements() const { return m_statements; }

private:
    static int record(unsigned, void* self, void* statement, void*)
    {
        // For this event the third argument is the prepared statement. Its text is taken with the
        // placeholders still in it, so a bound value that happens to contain a column's name
        // cannot be mistaken for a use of that column.
        static_cast<StatementLog*>(self)->m_statements.append(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
        return 0;
    }
    sqlite3* m_db;
    QStringList m_statements;
};

// The warnings logged while it lives.
class WarningLog {
public:
    // Qt's message handler is a plain function without a user argument, so the instance is reached
    // through a static pointer. Hence only one WarningLog can live at a time. The pointer is set
    // before the handler is installed, so the first message already finds it.
    WarningLog() { s_current = this, m_previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog()
    {
        // The earlier handler goes back first, and only then is the pointer cleared.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    const QStringList& warnings() const { return m_warnings; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Only warnings are kept. Messages of other kinds are dropped, and nothing is passed on to
        // the earlier handler while the log lives.
        if (type == QtWarningMsg && s_current)
            s_current->m_warnings.append(message);
    }
    static inline WarningLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_warnings;
};

} // namespace

// Pointers are compared, not values: a fetch by id, a fetch of everything and a lookup by
// identifier must all give the very object that was inserted. After the save its identifier is no
// longer a temporary one.
TEST(ModelContext, KeepsOneObjectPerRecord)
{
    ModelContext context(open(memoryStore()));
    auto card = newCard(QStringLiteral("a"));
    context.insert(card);
    saveOrFail(context);

    const auto first = cardWithId(context, card->id());
    const auto second = fetchCards(context).value(0);
    EXPECT_EQ(first.get(), card.get());
    EXPECT_EQ(second.get(), card.get());
    EXPECT_EQ(context.registeredModel(card->persistentModelID()).get(), card.get());
    EXPECT_FALSE(card->persistentModelID().isTemporary());
}

TEST(ModelContext, FetchKeepsUnsavedValuesOfRegisteredObjects)
{
    ModelContext context(open(memoryStore()));
    auto card = newCard(QStringLiteral("saved"));
    context.insert(card);
    saveOrFail(context);

    // The row still says "saved" when the fetch runs. The fetch finds the registered object for
    // that row and must not lay the stored title over the edit.
    card->setTitle(QStringLiteral("edited"));
    EXPECT_EQ(fetchCards(context).value(0)->title(), QStringLiteral("edited"));
}

// Two windows of one program work on two contexts of one store: a folder renamed in the
// folder manager's context must not keep its old name in the main context, which already
// holds the folder and would otherwise let its own copy win over the store's. A change of
// its own that it has not saved stays.
TEST(ModelContext, FolderSavesOfAnotherContextReachFoldersHeldHere)
{
    const auto container = open(memoryStore());
    ModelContext main(container);
    auto folder = newFolder(QStringLiteral("Work"));
    auto other = newFolder(QStringLiteral("Home"));
    main.insert(folder);
    main.insert(other);
    saveOrFail(main);
    // This edit stays pending while the other context saves the same property. The store ends up
    // with "Home renamed", yet this object has to keep "unsaved here".
    other->setName(QStringLiteral("unsaved here"));

    // Both contexts use one container and so one connection; the manager still gets folder objects
    // of its own, and its edits reach the main context only through its save.
    ModelContext manager(container);
    auto folders = manager.fetch(FetchDescriptor<StoredFolder>{});
    ASSERT_TRUE(folders.ok() && folders->size() == 2);
    for (const auto& theirs : *folders)
        theirs->setName(theirs->name() + QStringLiteral(" renamed"));
    saveOrFail(manager);

    // Read before any new fetch, so the name must have arrived through the other context's save.
    // The fetch that follows must give the same object back and must not bring the old name with
    // it.
    EXPECT_EQ(folder->name(), QStringLiteral("Work renamed"));
    auto again = main.fetch(FetchDescriptor<StoredFolder>{});
    ASSERT_TRUE(again.ok() && again->size() == 2);
    EXPECT_TRUE(again->contains(folder));
    EXPECT_EQ(folder->name(), QStringLiteral("Work renamed"));
    EXPECT_EQ(other->name(), QStringLiteral("unsaved here"));
    EXPECT_TRUE(other->hasChanges());
}

// Cards saved by a context on the same connection keep the values held here (their order
// and moves are worked out on them); cards committed through another connection, as a
// pulled page saved in the background is, load again on their next read, except what this
// context changed and has not saved.
TEST(ModelContext, CardsAnotherConnectionSavedLoadAgainHere)
{
    const ModelConfiguration configuration = fileStore();
    const auto container = open(configuration);
    ModelContext main(container);
    auto held = newCard(QStringLiteral("held"));
    auto edited = newCard(QStringLiteral("edited"));
    main.insert(held);
    main.insert(edited);
    saveOrFail(main);
    edited->setTitle(QStringLiteral("unsaved here"));

    // Each pass appends to the title the writer finds in the store, so the number of suffixes
    // tells how many passes a value has seen: "held", then "held +1", then "held +1 +1".
    const auto renameAll = [](ModelContext& writer) {
        auto cards = writer.fetch(FetchDescriptor<StoredCard>{});
        ASSERT_TRUE(cards.ok() && cards->size() == 2);
        for (const auto& theirs : *cards)
            theirs->setTitle(theirs->title() + QStringLiteral(" +1"));
        saveOrFail(writer);
    };
    ModelContext sameConnection(container);
    renameAll(sameConnection);
    // The store already says "held +1" here, but the save came over the shared connection, so the
    // held value stands.
    EXPECT_EQ(held->title(), QStringLiteral("held"));

    // Opening the configuration again makes a second connection. The held title then goes from no
    // suffix straight to two, which shows that it was read from the store anew and not patched
    // with the last change.
    ModelContext otherConnection(open(configuration));
    renameAll(otherConnection);
    EXPECT_EQ(held->title(), QStringLiteral("held +1 +1"));
    EXPECT_EQ(edited->title(), QStringLiteral("unsaved here"));
    EXPECT_TRUE(edited->hasChanges());
}

TEST(ModelContext, TracksChangesPerProperty)
{
    ModelContext context(open(memoryStore()));
    auto card = newCard(QStringLiteral("a"));
    context.insert(card);
    saveOrFail(context);
    EXPECT_FALSE(context.hasChanges());

    card->setTitle(card->title()); // an equal value still counts as a write
    EXPECT_TRUE(card->hasChanged(CardKey::title.index));
    EXPECT_FALSE(card->hasChanged(CardKey::content.index));
    // Once saved, a card with an edit is listed as changed and no longer as inserted. The whole
    // context counts as changed although the new title equals the old one.
    ASSERT_EQ(context.changedModels().size(), 1);
    EXPECT_EQ(context.changedModels().first().get(), card.get());
    EXPECT_TRUE(context.insertedModels().isEmpty());
}

// Two processes each change a different property of one card: a save writes only what its
// context changed, so neither overwrites the other's change with a stale value.
TEST(ModelContext, SaveWritesOnlyChangedProperties)
{
    const auto configuration = fileStore();
    ModelContext first(open(configuration));
    auto card = newCard(QStringLiteral("title"));
    card->setContent(QStringLiteral("content"));
    first.insert(card);
    saveOrFail(first);

    ModelContext second(open(configuration));
    // The second context reads title and content before the first one saves, so from then on it
    // holds the old title. A save that wrote whole rows would put "title" back over "new title"
    // when it stores the content.
    auto other = cardWithId(second, card->id());
    ASSERT_TRUE(other);
    (void)other->content();

    card->setTitle(QStringLiteral("new title"));
    saveOrFail(first);
    other->setContent(QStringLiteral("new content"));
    saveOrFail(second);

    ModelContext check(open(configuration));
    auto stored = cardWithId(check, card->id());
    EXPECT_EQ(stored->title(), QStringLiteral("new title"));
    EXPECT_EQ(stored->content(), QStringLiteral("new content"));
}

TEST(ModelContext, RollbackForgetsEveryUnsavedChange)
{
    ModelContext context(open(memoryStore()));
    auto kept = newCard(QStringLiteral("kept"));
    auto doomed = newCard(QStringLiteral("doomed"));
    context.insert(kept);
    context.insert(doomed);
    saveOrFail(context);

    // One unsaved change of each kind is pending when the rollback comes: an edit, a removal and
    // an insertion.
    kept->setTitle(QStringLiteral("changed"));
    context.remove(doomed);
    auto added = newCard(QStringLiteral("added"));
    context.insert(added);
    context.rollback();

    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(kept->title(), QStringLiteral("kept"));
    EXPECT_FALSE(doomed->isDeleted());
    // The object that was never saved leaves the context altogether, while the edited and the
    // removed card stay with their stored values. That leaves the two cards of the first save.
    EXPECT_EQ(added->modelContext(), nullptr);
    EXPECT_EQ(titles(fetchCards(context)).size(), 2);
}

TEST(ModelContext, DidSaveNamesInsertedUpdatedAndDeletedRecords)
{
    ModelContext context(open(memoryStore()));
    auto folder = newFolder(QStringLiteral("f"));
    auto card = newCard(QStringLiteral("a"), folder);
    auto other = newCard(QStringLiteral("b"));
    // Inserting the card takes its folder along, so the folder is written by this first save. The
    // save that is watched below changes cards only and must not name the folder entity.
    context.insert(card);
    context.insert(other);
    saveOrFail(context);

    QList<SavedChanges> seen, seenByAll;
    QObject::connect(&context, &ModelContext::didSave,
                     [&](const SavedChanges& changes) { seen.append(changes); });
    // One shared object announces the saves of all contexts, so the slot has to check the sender.
    // The connection is kept in order to end it later, because the lambda refers to local
    // variables and the shared object outlives the test.
    auto connection = QObject::connect(&SaveNotifications::instance(), &SaveNotifications::didSave,
                                       [&](ModelContext* sender, const SavedChanges& changes) {
                                           if (sender == &context)
                                               seenByAll.append(changes);
                                       });
    card->setTitle(QStringLiteral("changed"));
    context.remove(other);
    saveOrFail(context);
    saveOrFail(context); // nothing left to write: no signal
    QObject::disconnect(connection);

    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().updated, QList<PersistentIdentifier>{card->persistentModelID()});
    EXPECT_EQ(seen.first().deleted, QList<PersistentIdentifier>{other->persistentModelID()});
    EXPECT_TRUE(seen.first().touches(Entity::card));
    EXPECT_FALSE(seen.first().touches(Entity::folder));
    EXPECT_EQ(seenByAll.size(), 1);
}

// A save that fails half-way must leave the store as it was and the context with all of
// its changes, so that the caller can mend the cause and save again, or roll back.
TEST(ModelContext, FailedSaveLeavesStoreAndContextAsTheyWere)
{
    const auto configuration = fileStore();
    auto container = open(configuration);
    ModelContext context(container);
    auto folder = newFolder(QStringLiteral("folder"));
    auto doomed = newCard(QStringLiteral("doomed"), folder);
    context.insert(doomed);
    saveOrFail(context);
    // The trigger is temporary, so it belongs to this connection and leaves no trace in the store
    // file. RAISE(ABORT) undoes just the statement that failed and keeps the transaction open, so
    // it falls to the save to take back what it wrote before: the renamed folder, the deletion,
    // perhaps the other card.
    ASSERT_TRUE(container->connection()
                    .exec(QStringLiteral(
                        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ClipCard "
                        "WHEN NEW.title = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END"))
                    .ok());

    folder->setName(QStringLiteral("renamed"));
    context.remove(doomed);
    auto fine = newCard(QStringLiteral("fine"), folder);
    auto boom = newCard(QStringLiteral("boom"), folder);
    context.insert(fine);
    context.insert(boom);
    // Noted before the save. If the card's insertion goes through and is then undone, the card
    // must not be left with the identifier of a row that does not exist.
    const auto fineID = fine->persistentModelID();
    QList<SavedChanges> seen;
    QObject::connect(&context, &ModelContext::didSave,
                     [&](const SavedChanges& changes) { seen.append(changes); });

    EXPECT_FALSE(context.save().ok());

    // A second connection sees committed data only. The deletion and the insertion that would have
    // succeeded must both be missing from it, so "doomed" is still the one title.
    ModelContext reader(open(readerOf(configuration)));
    EXPECT_EQ(titles(fetchCards(reader)), QStringList{QStringLiteral("doomed")});
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(folder->name(), QStringLiteral("renamed"));
    EXPECT_EQ(context.insertedModels().size(), 2);
    EXPECT_EQ(fine->persistentModelID(), fineID);
    EXPECT_TRUE(doomed->isDeleted());
    EXPECT_EQ(context.deletedModels().size(), 1);

    ASSERT_TRUE(container->connection().exec(QStringLiteral("DROP TRIGGER refuse")).ok());
    // With the cause gone the same pending changes are saved without being made again. "fine" and
    // "boom" come in and "doomed" goes, which leaves two cards, and didSave fires for the first
    // time.
    saveOrFail(context);
    EXPECT_EQ(titles(fetchCards(reader)).size(), 2);
    EXPECT_EQ(seen.size(), 1);
}

TEST(ModelContext, DeletingAFolderDeletesItsCards)
{
    const auto configuration = fileStore();
    ModelContext context(open(configuration));
    auto folder = newFolder(QStringLiteral("f"));
    auto elsewhere = newFolder(QStringLiteral("g"));
    auto saved = newCard(QStringLiteral("saved"), folder);
    auto moved = newCard(QStringLiteral("moved away"), folder);
    auto outside = newCard(QStringLiteral("outside"), elsewhere);
    for (const auto& card : {saved, moved, outside})
        context.insert(card);
    saveOrFail(context);

    // Another process adds a card to the folder after we read it.
    ModelContext otherProcess(open(configuration));
    // The folder object belongs to the first context, so the other one has to fetch its own object
    // for the same row before it can put a card into it.
    FetchDescriptor<StoredFolder> byId;
    byId.predicate = FolderKey::id == folder->id();
    auto theirFolder = otherProcess.fetch(byId)->value(0);
    ASSERT_TRUE(theirFolder);
    otherProcess.insert(newCard(QStringLiteral("theirs"), theirFolder));
    saveOrFail(otherProcess);

    // The move is not saved, so the store still has this card in the folder. The pending link wins
    // over the stored one: the removal spares the card, and the save must write its new folder and
    // not delete it.
    moved->setStoredFolder(elsewhere);
    // A card that was never saved has no row to delete. When its folder is removed it simply
    // leaves the context, which is why its modelContext is null below and why it is missing from
    // the count of deletions.
    auto unsaved = newCard(QStringLiteral("unsaved"), folder);
    context.insert(unsaved);
    context.remove(folder);
    EXPECT_TRUE(saved->isDeleted());
    EXPECT_FALSE(moved->isDeleted());
    EXPECT_EQ(unsaved->modelContext(), nullptr);

    // The context has never read the card "theirs", yet the save has to find it in the store,
    // delete it and name it among the deletions.
    SavedChanges changes;
    QObject::connect(&context, &ModelContext::didSave, [&](const SavedChanges& c) { changes = c; });
    saveOrFail(context);

    ModelContext reader(open(readerOf(configuration)));
    auto left = titles(fetchCards(reader));
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("moved away"), QStringLiteral("outside")}));
    EXPECT_EQ(changes.deleted.size(), 3); // the folder, its saved card and theirs
}

TEST(ModelContext, FolderRemovalSparesCardsAnotherProcessMovedAway)
{
    const auto configuration = fileStore();
    ModelContext context(open(configuration));
    auto folder = newFolder(QStringLiteral("f"));
    auto elsewhere = newFolder(QStringLiteral("g"));
    auto stays = newCard(QStringLiteral("stays"), folder);
    auto movedBefore = newCard(QStringLiteral("moved before the removal"), folder);
    auto movedAfter = newCard(QStringLiteral("moved before the save"), folder);
    // This folder has no cards yet, so no card takes it along and it has to be inserted by hand.
    // The folder "f" comes in with its cards.
    context.insert(elsewhere);
    for (const auto& card : {stays, movedBefore, movedAfter})
        context.insert(card);
    saveOrFail(context);
    for (const auto& card : {stays, movedBefore, movedAfter})
        ASSERT_TRUE(card->isLinkedTo(*folder)); // the context holds every link

    ModelContext otherProcess(open(configuration));
    FetchDescriptor<StoredFolder> byId;
    byId.predicate = FolderKey::id == elsewhere->id();
    auto theirElsewhere = otherProcess.fetch(byId)->value(0);
    ASSERT_TRUE(theirElsewhere);
    // Moves a card in the store without telling the first context. Link and folderID are changed
    // together and saved at once, so the first context's view of the card is out of date from then
    // on.
    const auto moveAway = [&](const std::shared_ptr<StoredCard>& card) {
        auto theirs = cardWithId(otherProcess, card->id());
        ASSERT_TRUE(theirs);
        theirs->setStoredFolder(theirElsewhere);
        theirs->setFolderID(theirElsewhere->id());
        saveOrFail(otherProcess);
    };

    // The three cards differ in when they leave the folder. "stays" never does, this one leaves
    // before the folder is removed, and the last one leaves between the removal and its save, when
    // it is already marked for deletion.
    moveAway(movedBefore);
    movedAfter->setTitle(QStringLiteral("edited here"));
    context.remove(folder);
    EXPECT_TRUE(stays->isDeleted());
    // The context still held the old link of this card when the folder was removed, so the removal
    // must have looked at the store's links and not at its own.
    EXPECT_FALSE(movedBefore->isDeleted());
    moveAway(movedAfter);

    SavedChanges changes;
    QObject::connect(&context, &ModelContext::didSave, [&](const SavedChanges& c) { changes = c; });
    saveOrFail(context);

    // The last card was marked for deletion with its folder and also had an edited title. The save
    // has to lift the mark, because the store shows the card elsewhere, and still write the edit.
    EXPECT_EQ(
        storedTitles(configuration),
        (QStringList{QStringLiteral("edited here"), QStringLiteral("moved before the removal")}));
    EXPECT_EQ(changes.deleted.size(), 2); // the folder and the card still in it
    // The object in memory follows suit: it counts as live again and is linked to the folder that
    // the other process chose.
    EXPECT_FALSE(movedAfter->isDeleted());
    EXPECT_TRUE(movedAfter->isLinkedTo(*elsewhere));
    EXPECT_EQ(fetchCards(context).size(), 2);
}

TEST(ModelContext, FolderCardsFollowTheRelationship)
{
    ModelContext context(open(memoryStore()));
    auto a = newFolder(QStringLiteral("a"));
    auto b = newFolder(QStringLiteral("b"));
    auto card = newCard(QStringLiteral("card"), a);
    EXPECT_EQ(a->storedCards().size(), 1); // before any context
    context.insert(card);
    EXPECT_EQ(a->modelContext(), &context); // the folder came along
    saveOrFail(context);

    // The move shows on both folders at once, without a save. The folder "b" was never inserted by
    // hand.
    card->setStoredFolder(b);
    EXPECT_TRUE(a->storedCards().isEmpty());
    ASSERT_EQ(b->storedCards().size(), 1);
    context.remove(card);
    EXPECT_TRUE(b->storedCards().isEmpty());
}

TEST(ModelContext, FetchesApplyPredicateOrderAndWindow)
{
    ModelContext context(open(memoryStore()));
    for (const char* key : {"3", "1", "2", "5", "4"}) {
        auto card = newCard(QString::fromLatin1(key));
        card->setSortKey(QString::fromLatin1(key));
        context.insert(card);
    }
    saveOrFail(context);

    // Without "3" the descending order is 5, 4, 2, 1. Skipping one and taking two leaves "4" and
    // "2".
    FetchDescriptor<StoredCard> d;
    d.predicate = CardKey::sortKey != QStringLiteral("3");
    d.sortBy = {CardKey::sortKey.descending()};
    d.limit = 2;
    d.offset = 1;
    EXPECT_EQ(titles(fetchCards(context, d)),
              (QStringList{QStringLiteral("4"), QStringLiteral("2")}));
    EXPECT_EQ(*context.fetchCount(d), 2);
    // The count respects the window as the fetch does: it was 2 with the limit and is 3 without
    // it, four matches less the one skipped. SQLite knows OFFSET only as a part of LIMIT, so an
    // offset on its own is a case worth its own check.
    d.limit.reset();
    EXPECT_EQ(*context.fetchCount(d), 3);
}

// Paging through a list must not leave a prepared statement behind for every page: the
// connection lives as long as the app.
TEST(ModelContext, PagingKeepsStatementCountBounded)
{
    auto container = open(memoryStore());
    ModelContext context(container);
    for (int i = 0; i < 40; ++i)
        context.insert(newCard(QString::number(i)));
    saveOrFail(context);

    // Walks every statement of the connection that is prepared and not yet finalised, so
    // statements kept for reuse are counted too.
    const auto statements = [&] {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(container->connection().handle(), nullptr); s;
             s = sqlite3_next_stmt(container->connection().handle(), s))
            ++n;
        return n;
    };
    FetchDescriptor<StoredCard> page;
    page.sortBy = {CardKey::title.ascending()};
    page.limit = 1;
    page.offset = 0;
    fetchCards(context, page);
    EXPECT_EQ(*context.fetchCount(page), 1);
    // The baseline comes after one fetch and one count, when the statements of both kinds exist.
    // If limit and offset were written into the text, the 39 further pages could add up to 78
    // statements.
    const int afterFirstPage = statements();
    for (qint64 offset = 1; offset < 40; ++offset) {
        page.offset = offset;
        ASSERT_EQ(fetchCards(context, page).size(), 1);
        EXPECT_EQ(*context.fetchCount(page), 1);
    }
    EXPECT_EQ(statements(), afterFirstPage);
}

// NULL is a value for equality and inequality, as a reader of the predicate expects: a
// card without folder differs from every folder id.
TEST(ModelContext, AbsentValuesInPredicates)
{
    ModelContext context(open(memoryStore()));
    auto folder = newFolder(QStringLiteral("f"));
    context.insert(newCard(QStringLiteral("in folder"), folder));
    context.insert(newCard(QStringLiteral("loose")));
    saveOrFail(context);

    FetchDescriptor<StoredCard> d;
    // In plain SQL a comparison of NULL with an id is neither true nor false, and the loose card
    // would drop out of the result. The predicate has to find it.
    d.predicate = CardKey::folderID != folder->id();
    EXPECT_EQ(titles(fetchCards(context, d)), QStringList{QStringLiteral("loose")});
    d.predicate = CardKey::folderID == std::nullopt;
    EXPECT_EQ(titles(fetchCards(context, d)), QStringList{QStringLiteral("loose")});
    // Order comparisons keep the rule of SQL: an absent date is not earlier than any other, so
    // cards that were never soft-deleted do not match.
    d.predicate = CardKey::deletedAt < QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(fetchCards(context, d).isEmpty());
}

TEST(ModelContext, PendingChangesAreSeenOnlyWhenAskedFor)
{
    ModelContext context(open(memoryStore()));
    auto a = newCard(QStringLiteral("a"));
    auto b = newCard(QStringLiteral("b"));
    auto c = newCard(QStringLiteral("c"));
    a->setSortKey(QStringLiteral("1"));
    b->setSortKey(QStringLiteral("2"));
    c->setSortKey(QStringLiteral("3"));
    for (const auto& card : {a, b, c})
        context.insert(card);
    saveOrFail(context);

    // After these lines the store holds keys 1, 2 and 3 for a, b and c, while the context has a
    // removed, b at 9 and a new d at 0.
    context.remove(a);
    b->setSortKey(QStringLiteral("9")); // now fails the predicate below
    auto d = newCard(QStringLiteral("d"));
    d->setSortKey(QStringLiteral("0"));
    context.insert(d);

    FetchDescriptor<StoredCard> stored;
    stored.predicate = CardKey::sortKey < QStringLiteral("5");
    stored.sortBy = {CardKey::sortKey.ascending()};
    // The stored values decide about match and order here, so b still counts with its key 2 and d
    // is not seen. The removed card a is left out all the same, although its row still matches.
    EXPECT_EQ(titles(fetchCards(context, stored)),
              (QStringList{QStringLiteral("b"), QStringLiteral("c")}));

    auto pending = stored;
    pending.includePendingChanges = true;
    // The two lowest stored keys belong to a and b, and neither qualifies any more. A limit
    // applied to the rows alone would therefore miss c. It has to be applied after the pending
    // changes are worked in, which gives d with 0 and c with 3.
    pending.limit = 2;
    EXPECT_EQ(titles(fetchCards(context, pending)),
              (QStringList{QStringLiteral("d"), QStringLiteral("c")}));
    EXPECT_EQ(*context.fetchCount(pending), 2);
}

TEST(ModelContext, PropertiesLeftOutLoadOnFirstRead)
{
    const auto configuration = fileStore();
    QUuid id;
    {
        ModelContext writer(open(configuration));
        auto card = newCard(QStringLiteral("title"));
        card->setContent(QStringLiteral("body"));
        writer.insert(card);
        saveOrFail(writer);
        id = card->id();
    }
    ModelContext context(open(configuration));
    FetchDescriptor<StoredCard> d;
    // Only the id is fetched, so content() has to go to the store for the body. Loading a value
    // this way must not make the context look changed.
    d.fetchOnly(CardKey::id);
    auto card = fetchCards(context, d).value(0);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->id(), id);
    EXPECT_EQ(card->content(), QStringLiteral("body"));
    EXPECT_FALSE(context.hasChanges());
}

TEST(ModelContext, LongIdListsTravelAsOneParameter)
{
    // A hundred thousand ids go through one statement on purpose.
    const GuiThreadGuard::AllowLongStatements longList;
    ModelContext context(open(memoryStore()));
    QList<QUuid> ids;
    for (int i = 0; i < 3; ++i) {
        auto card = newCard(QString::number(i));
        context.insert(card);
        ids.append(card->id());
    }
    saveOrFail(context);
    QList<QUuid> many;
    many.reserve(100'000);
    for (int i = 0; i < 100'000 - 3; ++i)
        many.append(QUuid::createUuid());
    // The three real ids come after 99,997 random ones, so a list that was cut short anywhere
    // would lose them. One bound parameter for each of the 100,000 ids would exceed SQLite's
    // default limit for a statement.
    many.append(ids);

    FetchDescriptor<StoredCard> d;
    d.predicate = CardKey::id.in(many);
    EXPECT_EQ(fetchCards(context, d).size(), 3);
    // The same list has to work where pending changes are taken into account as well, and there
    // give the same count.
    d.includePendingChanges = true;
    EXPECT_EQ(*context.fetchCount(d), 3);
}

TEST(ModelContext, ManyDeletionsSaveInOneStatement)
{
    // Forty thousand cards are written and deleted in one statement each on purpose.
    const GuiThreadGuard::AllowLongStatements manyCards;
    ModelContext context(open(memoryStore()));
    QList<std::shared_ptr<StoredCard>> cards;
    for (int i = 0; i < 40'000; ++i) {
        cards.append(newCard(QString()));
        context.insert(cards.last());
    }
    saveOrFail(context);
    // The cards are removed one by one but deleted together by the save. Forty thousand is more
    // than the 32,766 parameters that SQLite allows in a statement by default, so the records
    // cannot each have a parameter of their own.
    for (const auto& card : cards)
        context.remove(card);
    saveOrFail(context);
    EXPECT_EQ(*context.fetchCount(FetchDescriptor<StoredCard>{}), 0);
}

TEST(ModelContext, ValuesRoundTripExactly)
{
    const auto configuration = fileStore();
    // A zero character in the middle cuts the text short wherever its length is taken from a
    // terminator. The emoji takes two UTF-16 units and four bytes of UTF-8, so lengths counted in
    // the wrong unit show up too.
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after 😀");
    // The length is given because the data begins and ends with a zero byte and would count as
    // empty if read as a C string.
    const QByteArray bytes("\0\1\2\0", 4);
    // The times cover milliseconds, the years before 1970 and the far future. The second is one
    // millisecond before the start of 31 December 1969 and would shift if rounded towards zero;
    // the third is the last millisecond of the year 9999.
    const QList<QDateTime> times = {
        QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(-86'400'001, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(253'402'300'799'999, Qt::UTC),
        QDateTime::currentDateTime(), // local time: the same instant comes back
    };
    QList<QUuid> ids;
    {
        ModelContext writer(open(configuration));
        for (const QDateTime& time : times) {
            auto card = newCard(withNul);
            card->setContent(withNul);
            card->setRepresentationsData(bytes);
            card->setCreatedAt(time);
            card->setLastUsedAt(time);
            card->setRepresentationsData(bytes);
            card->setBlobID(QString());
            writer.insert(card);
            ids.append(card->id());
        }
        saveOrFail(writer);
    }
    ModelContext reader(open(readerOf(configuration)));
    for (int i = 0; i < times.size(); ++i) {
        auto card = cardWithId(reader, ids[i]);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->title(), withNul);
        EXPECT_EQ(card->content(), withNul);
        EXPECT_EQ(card->representationsData(), std::optional<QByteArray>(bytes));
        // QDateTime compares instants, so the time given in the local zone equals what comes back
        // whatever zone the stored value is read in.
        EXPECT_EQ(card->createdAt(), times[i]);
        EXPECT_EQ(card->lastUsedAt(), std::optional<QDateTime>(times[i]));
        EXPECT_EQ(card->blobID(), std::optional<QString>(QString())); // empty, not absent
    }
    // All the cards share the title with the zero character. The predicate must compare the text
    // in full: the whole title finds every card, and the part before the zero finds none.
    FetchDescriptor<StoredCard> d;
    d.predicate = CardKey::title == withNul;
    EXPECT_EQ(fetchCards(reader, d).size(), times.size());
    d.predicate = CardKey::title == QStringLiteral("before");
    EXPECT_TRUE(fetchCards(reader, d).isEmpty());
}

TEST(ModelContext, UuidsAreStoredUpperCase)
{
    const auto configuration = fileStore();
    auto container = open(configuration);
    ModelContext context(container);
    auto card = newCard(QStringLiteral("a"));
    context.insert(card);
    saveOrFail(context);

    // Read as raw text, because a QUuid would hide the case. QUuid prints lower-case letters, and
    // SQLite compares text by case unless told otherwise, so ids written in two styles would not
    // match each other.
    auto statement = container->connection().prepare(QStringLiteral("SELECT id FROM ClipCard"));
    ASSERT_TRUE(statement.ok());
    SqliteQuery query(container->connection(), *statement);
    ASSERT_TRUE(*query.next());
    EXPECT_EQ(std::get<QString>(query.column(0)),
              card->id().toString(QUuid::WithoutBraces).toUpper());
}

// Another process deletes a card while this one edits it: the edit reaches no row, and
// the save must not claim to have written it.
TEST(ModelContext, SavingAnEditOfARecordRemovedElsewhereFails)
{
    const auto configuration = fileStore();
    ModelContext context(open(configuration));
    auto card = newCard(QStringLiteral("edited"));
    auto kept = newCard(QStringLiteral("kept"));
    context.insert(card);
    context.insert(kept);
    saveOrFail(context);
    {
        // The other context lives in a scope of its own, so its connection is closed before this
        // one tries to save.
        ModelContext otherProcess(open(configuration));
        otherProcess.remove(cardWithId(otherProcess, card->id()));
        saveOrFail(otherProcess);
    }

    card->setTitle(QStringLiteral("edited again"));
    kept->setTitle(QStringLiteral("kept and edited"));
    QList<SavedChanges> seen;
    QObject::connect(&context, &ModelContext::didSave,
                     [&](const SavedChanges& changes) { seen.append(changes); });
    const Status status = context.save();

    // One vanished record fails the whole save. The edit of "kept" is held back as well, both
    // cards stay listed as changed, and isGone tells the caller which of them has lost its row.
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().domain, PersistenceError::domain);
    EXPECT_EQ(status.error().code, PersistenceError::recordGone);
    EXPECT_TRUE(status.error().message.contains(QLatin1String("record no longer exists")))
        << status.error().message.toStdString();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_TRUE(card->isGone());
    EXPECT_FALSE(kept->isGone());
    EXPECT_EQ(context.changedModels().size(), 2);
    EXPECT_EQ(card->title(), QStringLiteral("edited again"));
    EXPECT_EQ(storedTitles(configuration), QStringList{QStringLiteral("kept")});

    // Letting the vanished record go saves the rest.
    context.remove(card);
    // Removing a card whose row is already gone is no error. The signal then names "kept" as the
    // one updated record.
    saveOrFail(context);
    EXPECT_EQ(storedTitles(configuration), QStringList{QStringLiteral("kept and edited")});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().updated, QList<PersistentIdentifier>{kept->persistentModelID()});
}

// A value that could not be read must not pass for a stored one: the schema's defaults
// (empty content, type "text") look like real data.
TEST(ModelContext, ReadsOfUnloadedValuesTellWhenTheRecordCannotBeRead)
{
    // Each case takes the card's values out of reach in its own way after the card was fetched.
    // mend undoes that and is null where there is no way back; gone says whether the record itself
    // has vanished or just the reading failed.
    struct Case {
        const char* name;
        std::function<void(const ModelConfiguration&, ModelContainer&, const QUuid&)> breakIt;
        QString domain;
        qint64 code; // 0: any
        bool gone;
        std::function<void(ModelContainer&)> mend;
    };
    const QList<Case> cases = {
        {"removed by another process",
         [](const ModelConfiguration& configuration, ModelContainer&, const QUuid& id) {
             ModelContext otherProcess(open(configuration));
             otherProcess.remove(cardWithId(otherProcess, id));
             saveOrFail(otherProcess);
         },
         PersistenceError::domain, PersistenceError::recordGone, true, nullptr},
        {"read fails",
         [](const ModelConfiguration&, ModelContainer& container, const QUuid&) {
             // With the table renamed the deferred read fails inside SQLite while the row and its
             // values survive. The card must report an error here but must not be taken for
             // deleted.
             ASSERT_TRUE(container.connection()
                             .exec(QStringLiteral("ALTER TABLE ClipCard RENAME TO Hidden"))
                             .ok());
         },
         PersistenceError::sqliteDomain, 0, false,
         [](ModelContainer& container) {
             ASSERT_TRUE(container.connection()
                             .exec(QStringLiteral("ALTER TABLE Hidden RENAME TO ClipCard"))
                             .ok());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto configuration = fileStore();
        auto written = newCard(QStringLiteral("image"));
        written->setContent(QStringLiteral("stored body"));
        written->setTypeRawValue(QStringLiteral("image"));
        {
            ModelContext writer(open(configuration));
            writer.insert(written);
            saveOrFail(writer);
        }
        auto container = open(configuration);
        ModelContext context(container);
        FetchDescriptor<StoredCard> list;
        // Only the id is loaded at this point, so the other values still have to come from the
        // store after the case has put them out of reach.
        list.fetchOnly(CardKey::id);
        auto card = fetchCards(context, list).value(0);
        ASSERT_TRUE(card);

        c.breakIt(configuration, *container, written->id());
        // load() returns a status, which the plain getters cannot do since they hand back just a
        // value.
        const Status loaded = card->load();
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().domain, c.domain);
        if (c.code != 0) {
            EXPECT_EQ(loaded.error().code, c.code);
        }
        EXPECT_EQ(card->isGone(), c.gone);

        if (c.mend) {
            // The failed read left nothing behind: the stored values load now.
            c.mend(*container);
            EXPECT_EQ(card->content(), QStringLiteral("stored body"));
            EXPECT_EQ(card->typeRawValue(), QStringLiteral("image"));
            EXPECT_TRUE(card->load().ok());
        }
    }
}

// Deleting a folder of large image cards needs the cards' folder links, not their bodies.
TEST(ModelContext, RemovingAFolderReadsNoCardBodies)
{
    const auto configuration = fileStore();
    QUuid folderID;
    {
        ModelContext writer(open(configuration));
        auto images = newFolder(QStringLiteral("images"));
        auto other = newFolder(QStringLiteral("other"));
        folderID = images->id();
        const QByteArray pixels(256 * 1024, '\x7f');
        for (int i = 0; i < 4; ++i) {
            // Cards 0 to 2 go into the folder that will be removed, and card 3 goes into the other
            // one, so "image 3" is the title that has to be left.
            auto card = newCard(QStringLiteral("image %1").arg(i), i < 3 ? images : other);
            card->setContent(QStringLiteral("picture"));
            card->setRepresentationsData(pixels);
            writer.insert(card);
        }
        saveOrFail(writer);
    }
    auto container = open(configuration);
    ModelContext context(container);
    FetchDescriptor<StoredCard> list; // what a card list holds: titles, no bodies
    list.fetchOnly(CardKey::title);
    const auto shown = fetchCards(context, list);
    ASSERT_EQ(shown.size(), 4);
    FetchDescriptor<StoredFolder> byId;
    byId.predicate = FolderKey::id == folderID;
    auto folder = context.fetch(byId)->value(0);
    ASSERT_TRUE(folder);

    // The log starts after the list and the folder were fetched, so it holds the statements of the
    // removal, of the reads it leads to and of the save.
    StatementLog log(*container);
    context.remove(folder);
    QList<QUuid> removedCards; // as the local store does to find blob files to delete
    // The folder is among the deleted objects too, hence the cast. The list fetched titles only,
    // so id() may have to read from the store here, and that read is logged and must not pull in a
    // body either.
    for (const auto& object : context.deletedModels()) {
        if (auto card = std::dynamic_pointer_cast<StoredCard>(object))
            removedCards.append(card->id());
    }
    saveOrFail(context);

    EXPECT_EQ(removedCards.size(), 3);
    // The titles are read over another connection, so this check adds nothing to the log.
    EXPECT_EQ(storedTitles(configuration), QStringList{QStringLiteral("image 3")});
    ASSERT_FALSE(log.statements().isEmpty());
    for (const QString& sql : log.statements()) {
        EXPECT_FALSE(sql.contains(QLatin1String("content")) ||
                     sql.contains(QLatin1String("representationsData")))
            << sql.toStdString();
    }
}

TEST(ModelContext, InsertingAnObjectOfAnotherContextIsAnError)
{
    auto container = open(memoryStore());
    ModelContext first(container);
    ModelContext second(container);
    auto saved = newCard(QStringLiteral("saved"));
    first.insert(saved);
    saveOrFail(first);
    auto unsaved = newCard(QStringLiteral("unsaved"));
    first.insert(unsaved);

    for (const auto& card : {unsaved, saved}) {
        SCOPED_TRACE(card->title().toStdString());
        // The second context gets a change of its own, to show that the failing save holds back
        // valid changes along with the refused card.
        second.insert(newCard(QStringLiteral("second's own")));
        const Status refused = second.insert(card);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().code, PersistenceError::foreignObject);
        EXPECT_EQ(card->modelContext(), &first);

        // A caller that did not look is told at the save, and nothing of it is written.
        const Status save = second.save();
        ASSERT_FALSE(save.ok());
        EXPECT_EQ(save.error().code, PersistenceError::foreignObject);
        // In both rounds the one stored card is "saved". Neither the card of the second context
        // nor the unsaved card of the first has been written.
        EXPECT_EQ(*second.fetchCount(FetchDescriptor<StoredCard>{}), 1);
        // The rollback also clears the remembered refusal. The next save must succeed, and the
        // second round starts from a clean context.
        second.rollback();
        EXPECT_TRUE(second.save().ok());
    }
    // The refusals left the first context as it was: it still owns both cards, and its save adds
    // the second row.
    saveOrFail(first);
    EXPECT_EQ(*second.fetchCount(FetchDescriptor<StoredCard>{}), 2);
}

// UTF-8 cannot carry a lone surrogate. Text is made storable when set, so that the running
// program shows what the next launch will read.
TEST(ModelContext, TextIsStoredAsItIsHeld)
{
    // Together the two surrogates form U+1F600, one valid character. Either of them alone has no
    // encoding in UTF-8.
    const QChar high(0xD83D), low(0xDE00), replacement(QChar::ReplacementCharacter);
    // Each pair gives the text that is set and the text that must be held: a lone high surrogate
    // inside, a lone low one at the start, a lone high one at the end, and the two in the wrong
    // order, which count as two errors and give two replacements. The proper pair passes
    // unchanged.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("a") + high + QStringLiteral("b"),
         QStringLiteral("a") + replacement + QStringLiteral("b")},
        {QString(low) + QStringLiteral("x"), QString(replacement) + QStringLiteral("x")},
        {QStringLiteral("x") + high, QStringLiteral("x") + replacement},
        {QString(low) + high, QString(replacement) + replacement},
        {QString(high) + low + QStringLiteral(" ok"), QString(high) + low + QStringLiteral(" ok")},
    };
    const auto configuration = fileStore();
    ModelContext context(open(configuration));
    auto folder = newFolder(QString());
    QList<std::shared_ptr<StoredCard>> cards;
    for (const auto& [text, storable] : cases) {
        auto card = newCard(text, folder);
        card->setContent(text);
        card->setBlobID(text);
        EXPECT_EQ(card->title(), storable);
        EXPECT_EQ(card->blobID(), std::optional<QString>(storable));
        cards.append(card);
        context.insert(card);
    }
    // The folder starts with an empty name and is renamed after it has joined the context through
    // its cards, so a setter is tested on a registered record as well.
    folder->setName(cases.first().first);
    EXPECT_EQ(folder->name(), cases.first().second);
    saveOrFail(context);

    ModelContext reader(open(readerOf(configuration)));
    for (const auto& card : std::as_const(cards)) {
        auto stored = cardWithId(reader, card->id());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->title(), card->title());
        EXPECT_EQ(stored->content(), card->content());
        EXPECT_EQ(stored->blobID(), card->blobID());
        EXPECT_EQ(stored->storedFolder()->name(), folder->name());
    }
}

TEST(ModelContainer, ReaderSeesCommittedDataAndCannotWrite)
{
    const auto configuration = fileStore();
    ModelContext writer(open(configuration));
    auto reader = open(readerOf(configuration));
    ModelContext reading(reader);
    // The reader looks before anything is written. If that fetch left a read transaction open, the
    // connection would keep its old snapshot and miss the card that is saved next.
    EXPECT_TRUE(fetchCards(reading).isEmpty());

    writer.insert(newCard(QStringLiteral("a")));
    saveOrFail(writer);
    EXPECT_EQ(titles(fetchCards(reading)), QStringList{QStringLiteral("a")});

    // Writing is stopped in two places: the context refuses the save with an error of its own, and
    // the connection refuses a direct DELETE statement.
    reading.insert(newCard(QStringLiteral("b")));
    const Status refused = reading.save();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, PersistenceError::saveNotAllowed);
    EXPECT_FALSE(reader->connection().exec(QStringLiteral("DELETE FROM ClipCard")).ok());
}

// A reader opened read-only could not create the missing "-shm" of a WAL store and would
// fail; the reader opens read-write with query_only instead.
TEST(ModelContainer, ReaderOpensWhenSharedMemoryFileIsMissing)
{
    const auto configuration = fileStore();
    {
        ModelContext writer(open(configuration));
        writer.insert(newCard(QStringLiteral("a")));
        saveOrFail(writer);
    }
    // SQLite normally removes this file when the last connection closes. Deleting it here makes
    // the starting point certain, and the assertion after it proves it.
    QFile::remove(configuration.url + QStringLiteral("-shm"));
    ASSERT_FALSE(QFileInfo::exists(configuration.url + QStringLiteral("-shm")));

    ModelContext reading(open(readerOf(configuration)));
    EXPECT_EQ(titles(fetchCards(reading)), QStringList{QStringLiteral("a")});
}

TEST(ModelContainer, ReaderNeverCreatesAStore)
{
    const auto configuration = fileStore();
    // Both halves matter: the open has to fail, and it must not leave an empty file at the path,
    // which a later start could take for a store.
    EXPECT_FALSE(ModelContainer::open(Schema{}, readerOf(configuration)).ok());
    EXPECT_FALSE(QFileInfo::exists(configuration.url));
}

TEST(ModelContainer, RefusesAStoreOfAnotherSchema)
{
    const auto configuration = fileStore();
    {
        auto container = open(configuration);
        // SQLite keeps user_version in the database file, and the container reads it as the
        // version of the schema. The closing brace then closes the store, so the next open reads
        // the number from disk.
        ASSERT_TRUE(
            container->connection().exec(QStringLiteral("PRAGMA user_version = 20000")).ok());
    }
    auto reopened = ModelContainer::open(Schema{}, configuration);
    ASSERT_FALSE(reopened.ok());
    EXPECT_EQ(reopened.error().code, PersistenceError::incompatibleSchema);
}

// Two cards in a store of the former layout, with a trigger of the kind the search data
// keeps on the card table.
const char* const inlineBodiesStore = R"sql(
CREATE TABLE Queue (card INTEGER PRIMARY KEY);
CREATE TRIGGER Watch AFTER UPDATE OF title, content ON ClipCard BEGIN
  INSERT OR REPLACE INTO Queue (card) VALUES (new.pk);
END;
INSERT INTO Folder (id, name, createdAt, updatedAt)
  VALUES ('6F1D3A52-6A55-4C1E-9E55-0B1B1B7C0001', 'Notes', 1, 1);
INSERT INTO ClipCard (id, title, content, representationsData, folderID, createdAt, updatedAt,
                      lastUsedAt, folder)
  VALUES ('6F1D3A52-6A55-4C1E-9E55-0B1B1B7C0002', 'short', 'a short note', x'00ff10',
          '6F1D3A52-6A55-4C1E-9E55-0B1B1B7C0001', 2, 2, 5, 1),
         ('6F1D3A52-6A55-4C1E-9E55-0B1B1B7C0003', 'large',
          replace(hex(zeroblob(150000)), '0', 'x'), NULL,
          '6F1D3A52-6A55-4C1E-9E55-0B1B1B7C0001', 3, 3, NULL, 1);
)sql";

// Plain SQLite calls build the file, because opening a container would create the present layout.
// The former schema has to run before the script, whose trigger and rows need its tables. The
// database is closed again before the path is handed out, so the test's open has the file to
// itself.
ModelConfiguration inlineBodiesFile()
{
    const auto configuration = fileStore();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(configuration.url).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, pinora::testing::formerLayoutSchema().toUtf8().constData(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_exec(db, inlineBodiesStore, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    return configuration;
}

// Meant for queries that give one number. It returns -1 when nothing could be read, a value that
// no count can equal.
qint64 rowsOf(const ModelContainer& container, const QString& sql)
{
    auto statement = container.connection().prepare(sql);
    EXPECT_TRUE(statement.ok());
    if (!statement)
        return -1;
    SqliteQuery query(container.connection(), *statement);
    auto row = query.next();
    return row && *row ? query.columnInt(0) : -1;
}

TEST(ModelContainer, MovesTheBodiesOfAStoreOfTheFormerLayoutIntoTheirTable)
{
    const auto configuration = inlineBodiesFile();
    const QUuid shortID = QUuid::fromString(QStringLiteral("6F1D3A52-6A55-4C1E-9E55-0B1B1B7C0002"));
    const QUuid largeID = QUuid::fromString(QStringLiteral("6F1D3A52-6A55-4C1E-9E55-0B1B1B7C0003"));
    {
        // Opening the store for writing performs the move. The store counts as an existing one
        // afterwards, not as one created by this open.
        auto container = open(configuration);
        ASSERT_TRUE(container);
        EXPECT_FALSE(container->createdStore());
        EXPECT_EQ(pragma(*container, "user_version"), SqlValue(qint64(Schema{}.storedVersion())));
        // The trigger that named a body column went; the store's own came.
        EXPECT_EQ(rowsOf(*container, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE "
                                                     "type = 'trigger' AND name = 'Watch'")),
                  0);
        ModelContext context(container);
        auto small = cardWithId(context, shortID);
        auto large = cardWithId(context, largeID);
        ASSERT_TRUE(small && large);
        EXPECT_EQ(small->content(), QStringLiteral("a short note"));
        EXPECT_EQ(small->representationsData(), QByteArray::fromHex("00ff10"));
        // Dates are stored as milliseconds since 1970, so the 5 in the script comes back as the
        // fifth millisecond.
        EXPECT_EQ(small->lastUsedAt(), QDateTime::fromMSecsSinceEpoch(5, Qt::UTC));
        EXPECT_EQ(small->storedFolder()->name(), QStringLiteral("Notes"));
        // The script takes 150,000 zero bytes, which hex() spells as 300,000 characters "0", and
        // replaces each one with "x". The size shows whether the whole body was moved.
        EXPECT_EQ(large->content().size(), 300'000);
        // NULL in the old column has to stay an absent value and must not turn into empty data.
        EXPECT_FALSE(large->representationsData().has_value());

        // The cards go on being written and found as before.
        large->setLastUsedAt(QDateTime::fromMSecsSinceEpoch(9, Qt::UTC));
        small->setContent(QStringLiteral("edited"));
        saveOrFail(context);
        FetchDescriptor<StoredCard> edited;
        edited.predicate = CardKey::content == QStringLiteral("edited");
        EXPECT_EQ(titles(fetchCards(context, edited)), QStringList{QStringLiteral("short")});
        context.remove(small);
        saveOrFail(context);
        // Two bodies were moved, and the removed card must take its own with it, so one row is
        // left in the table of bodies.
        EXPECT_EQ(rowsOf(*container, QStringLiteral("SELECT count(*) FROM ClipCardBody")), 1);
    }
    // The second open finds the store already in the new layout. It must keep the edit made since
    // then, the full text of the large body and the deletion.
    auto reopened = open(configuration);
    ModelContext context(reopened);
    auto large = cardWithId(context, largeID);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->lastUsedAt(), QDateTime::fromMSecsSinceEpoch(9, Qt::UTC));
    EXPECT_EQ(large->content(), QString(300'000, QLatin1Char('x')));
    EXPECT_EQ(cardWithId(context, shortID), nullptr);
}

// Moving the bodies out frees the pages of the old card records, which SQLite would keep in
// the file for good: the move gives them back to the disk, and a later open leaves the
// store as it is.
TEST(ModelContainer, GivesTheSpaceTheUpgradeFreedBackToTheDisk)
{
    const auto configuration = inlineBodiesFile();
    const qint64 before = QFileInfo(configuration.url).size();
    {
        auto container = open(configuration);
        ASSERT_TRUE(container);
        // An empty free list means that the pages of the old records were given back, not just
        // marked for reuse.
        EXPECT_EQ(pragma(*container, "freelist_count"), SqlValue(qint64(0)));
    }
    // Measured after the container has closed. A log that still held a copy of the library would
    // add about the old size again to the file, so one and a half times the old size tells the two
    // apart.
    EXPECT_LT(QFileInfo(configuration.url).size() +
                  QFileInfo(configuration.url + QStringLiteral("-wal")).size(),
              before + before / 2)
        << "no copy of the library is left behind in the log";
    // Capturing starts after the upgrade, so a line about compacting could come only from the
    // second open, which has nothing left to move.
    pinora::testing::LogCapture log;
    auto again = open(configuration);
    ASSERT_TRUE(again);
    EXPECT_TRUE(log.lines("store").filter(QStringLiteral("compacted")).isEmpty());
}

// Read before the launch opens the store: only a store of the former layout awaits the move.
TEST(ModelContainer, TellsWhetherAStoreAwaitsTheUpgrade)
{
    const auto former = inlineBodiesFile();
    EXPECT_TRUE(StoreUpgrade::awaits(Schema{}, former));
    // The container is a temporary and closes again at the end of this statement. By the next
    // question the upgrade is done and the store is closed.
    ASSERT_TRUE(open(former));
    EXPECT_FALSE(StoreUpgrade::awaits(Schema{}, former));

    // Asking about a store that does not exist must answer no and must not create the file. A
    // store in memory has no former layout to move from.
    const auto missing = fileStore();
    EXPECT_FALSE(StoreUpgrade::awaits(Schema{}, missing));
    EXPECT_FALSE(QFileInfo::exists(missing.url));
    EXPECT_FALSE(StoreUpgrade::awaits(Schema{}, memoryStore()));
}

// A store carries the identifier it was made with for good. A store made before stores had
// one (the former layout here) gets one only from a writer, and a reader sees it.
TEST(ModelContainer, AStoreKeepsTheIdentifierItWasMadeWith)
{
    const auto configuration = fileStore();
    std::optional<QString> made;
    {
        auto container = open(configuration);
        ASSERT_TRUE(container);
        EXPECT_TRUE(container->createdStore());
        made = container->storeIdentifier().value();
        ASSERT_TRUE(made.has_value());
        EXPECT_FALSE(QUuid::fromString(*made).isNull()) << made->toStdString();
        // Assigning to a store that already has an identifier hands back the one it has and does
        // not replace it.
        EXPECT_EQ(container->assignStoreIdentifier().value(), *made);
    }
    auto reopened = open(configuration);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->storeIdentifier().value(), made);
    EXPECT_NE(open(fileStore())->storeIdentifier().value(), made);

    const auto former = inlineBodiesFile();
    auto writer = open(former);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->createdStore());
    // The upgrade that this open performs does not give the store an identifier by itself.
    EXPECT_EQ(writer->storeIdentifier().value(), std::nullopt);
    auto reader = open(readerOf(former));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->assignStoreIdentifier()) << "a reader wrote into the store";
    EXPECT_EQ(reader->storeIdentifier().value(), std::nullopt);
    const Result<QString> given = writer->assignStoreIdentifier();
    ASSERT_TRUE(given);
    // The reader was opened before the identifier existed and has already answered that there is
    // none. It must see the new one without being opened again, so the answer cannot be one it
    // remembers.
    EXPECT_EQ(reader->storeIdentifier().value(), *given);
    EXPECT_EQ(writer->assignStoreIdentifier().value(), *given);
}

TEST(ModelContainer, AReaderLeavesAStoreOfTheFormerLayoutAsItIs)
{
    const auto configuration = inlineBodiesFile();
    auto reader = ModelContainer::open(Schema{}, readerOf(configuration));
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error().code, PersistenceError::incompatibleSchema);
    // The file is looked at with plain SQLite, since opening it as a writer would perform the very
    // upgrade that must not have happened. Finding the body in the card table's own content column
    // shows that the old layout is intact.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(configuration.url).constData(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT content FROM ClipCard WHERE title = 'short'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                 "a short note");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Recording a use, moving or flagging a card writes its small record only: the log a save
// leaves is far smaller than the card's body.
TEST(ModelContext, SmallChangesToALargeCardLeaveItsBodyUnwritten)
{
    // The large card is written, and the log emptied, on purpose.
    const GuiThreadGuard::AllowLongStatements largeCard;
    const auto configuration = fileStore();
    auto container = open(configuration);
    ModelContext context(container);
    auto folder = newFolder(QStringLiteral("one"));
    auto other = newFolder(QStringLiteral("two"));
    auto card = newCard(QStringLiteral("large"), folder);
    card->setContent(QString(8 * 1024 * 1024, QLatin1Char('x')));
    context.insert(card);
    context.insert(other);
    saveOrFail(context);
    const QString log = configuration.url + QStringLiteral("-wal");
    // Each entry changes the card in a way that leaves its title and content alone. They run in
    // turn on the same object, each with a save of its own.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"use", [&] { card->setLastUsedAt(QDateTime::currentDateTimeUtc()); }},
        {"flag", [&] { card->setNeedsSync(false); }},
        {"order", [&] { card->setSortKey(QStringLiteral("b")); }},
        {"folder", [&] {
             card->setStoredFolder(other);
             card->setFolderID(other->id());
         }},
        {"deletion", [&] { card->setDeletedAt(QDateTime::currentDateTimeUtc()); }},
    };
    for (const auto& [what, change] : changes) {
        // A truncating checkpoint moves the log into the store and sets the log file to zero
        // bytes. What the file measures after the save is then the work of that one change.
        ASSERT_TRUE(container->connection()
                        .exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"))
                        .ok());
        ASSERT_EQ(QFileInfo(log).size(), 0) << what;
        change();
        saveOrFail(context);
        // The body is 8 MB and the bound is 256 KB, a thirty-second of it. One rewrite of the body
        // would go far beyond the bound, while a small record and its index entries fit easily.
        EXPECT_LT(QFileInfo(log).size(), 256 * 1024) << what;
    }
}

TEST(ModelContainer, CreatesTheListIndexes)
{
    auto container = open(memoryStore());
    // The names are joined into one string, so a single row answers for all of them. Each is then
    // looked for inside it, and further indexes on the table do no harm.
    auto statement = container->connection().prepare(
        QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema "
                       "WHERE type = 'index' AND tbl_name = 'ClipCard' ORDER BY name)"));
    ASSERT_TRUE(statement.ok());
    SqliteQuery query(container->connection(), *statement);
    ASSERT_TRUE(*query.next());
    const QString names = std::get<QString>(query.column(0));
    for (const char* index :
         {"ClipCard_folderID_deletedAt_sortKey_id", "ClipCard_typeRawValue_deletedAt_createdAt_id",
          "ClipCard_deletedAt_createdAt_id", "ClipCard_deletedAt_lastUsedAt_id"})
        EXPECT_TRUE(names.contains(QLatin1String(index))) << index;
}

// The index SQLite walks for a fetch of cards matching `predicate`.
QString indexWalkedFor(ModelContainer& container, const ModelPredicate<CardRow>& predicate,
                       const QString& order = {})
{
    // EXPLAIN QUERY PLAN describes the plan and does not run the query, so the store needs no
    // cards for it. The predicate's text goes in as it stands, which keeps any hint it carries for
    // the planner.
    auto statement = container.connection().prepare(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT pk FROM ClipCard WHERE ") + predicate.sql +
        order);
    EXPECT_TRUE(statement.ok());
    if (!statement)
        return {};
    SqliteQuery query(container.connection(), *statement);
    // SQLite counts parameters from 1 and the list counts from 0, so entry 0 is bound to parameter
    // 1.
    for (std::size_t i = 0; i < predicate.params.size(); ++i)
        EXPECT_TRUE(query.bind(int(i) + 1, predicate.params[i]).ok());
    QStringList steps;
    // The columns of a plan are id, parent, an unused one and the description, so number 3 is the
    // text that names the index.
    while (*query.next())
        steps.append(std::get<QString>(query.column(3)));
    return steps.join(QLatin1Char('|'));
}

TEST(ModelContainer, PickedCardsAreFoundThroughTheirIdsNotAWalkOfEveryLiveCard)
{
    auto container = open(memoryStore());
    const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid()};
    const QUuid folder = QUuid::createUuid();
    const QString byFolder = QStringLiteral(" ORDER BY sortKey, id");
    const QString byRecency = QStringLiteral(" ORDER BY createdAt DESC, id DESC");
    struct Case {
        const char* what;
        ModelPredicate<CardRow> predicate;
        QString order;
        const char* index;
    };
    // Where the expected text goes on with "(deletedAt=?)" or the like, the columns used for the
    // search are checked along with the index. A plan that walked the right index but matched
    // fewer of its columns would fail. The first two cases differ only in the order of the
    // conditions, which must not matter.
    const std::vector<Case> cases{
        {"live cards among ids", CardKey::id.in(ids) && CardKey::deletedAt.isNull(), {},
         "ClipCard_id"},
        {"ids first", CardKey::deletedAt.isNull() && CardKey::id.in(ids), {}, "ClipCard_id"},
        // The lists' own reads keep their indexes.
        {"a folder's cards", CardKey::folderID == folder && CardKey::deletedAt.isNull(),
         byFolder, "ClipCard_folderID_deletedAt_sortKey_id (folderID=? AND deletedAt=?)"},
        {"every live card by date", CardKey::deletedAt.isNull(), byRecency,
         "ClipCard_deletedAt_createdAt_id (deletedAt=?)"},
        {"a type's cards", CardKey::typeRawValue == QStringLiteral("image") &&
                               CardKey::deletedAt.isNull(),
         byRecency, "ClipCard_typeRawValue_deletedAt_createdAt_id (typeRawValue=? AND deletedAt=?)"},
    };
    for (const Case& c : cases) {
        const QString plan = indexWalkedFor(*container, c.predicate, c.order);
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << c.what << ": " << plan.toStdString();
    }

    // The hint changes how the store looks, not what it finds.
    ModelContext context(container);
    auto kept = newCard(QStringLiteral("kept"));
    auto gone = newCard(QStringLiteral("gone"));
    context.insert(kept);
    context.insert(gone);
    gone->setDeletedAt(QDateTime::currentDateTimeUtc());
    saveOrFail(context);
    FetchDescriptor<StoredCard> d;
    d.predicate = CardKey::id.in(QList<QUuid>{kept->id(), gone->id()}) && CardKey::deletedAt.isNull();
    EXPECT_EQ(titles(fetchCards(context, d)), QStringList{QStringLiteral("kept")});
    auto unsaved = newCard(QStringLiteral("unsaved"));
    context.insert(unsaved);
    // An unsaved card has no row for an index to find, so here the same predicate must also work
    // on the objects held by the context.
    d.predicate = CardKey::id.in(QList<QUuid>{unsaved->id()}) && CardKey::deletedAt.isNull();
    d.includePendingChanges = true;
    EXPECT_EQ(titles(fetchCards(context, d)), QStringList{QStringLiteral("unsaved")});
}

TEST(StoreFiles, RemovalWaitsUntilEveryContainerIsClosed)
{
    const auto configuration = fileStore();
    auto container = open(configuration);
    auto second = open(configuration);
    const Status refused = StoreFiles::remove(configuration.url);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, PersistenceError::storeStillOpen);
    EXPECT_TRUE(QFileInfo::exists(configuration.url));

    // One of the two containers is still open after this, so the removal has to be refused a
    // second time. Only when the last one has gone may the files go.
    container.reset();
    EXPECT_FALSE(StoreFiles::remove(configuration.url).ok());
    second.reset();
    ASSERT_TRUE(StoreFiles::remove(configuration.url).ok());
    // Whatever files() counts as part of the store has to be gone, not just the file at the path
    // itself.
    for (const QString& file : StoreFiles::files(configuration.url))
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

// What a save's durability rests on, and what lets processes share the store. None of
// them shows in a test of behaviour: a store in rollback mode, without a busy timeout or
// with synchronous=OFF passes every other test here.
TEST(ModelContainer, StoreSettingsForDurabilityAndSharing)
{
    const auto configuration = fileStore();
    auto writer = open(configuration);
    auto reader = open(readerOf(configuration));
    // The journal mode is kept in the store file, while synchronous, busy_timeout and query_only
    // belong to each connection. That is why the reader is asked again and not assumed to share
    // the writer's settings. The timeout is in milliseconds, so both wait up to five seconds for a
    // lock.
    EXPECT_EQ(pragma(*writer, "journal_mode"), SqlValue(QStringLiteral("wal")));
    EXPECT_EQ(pragma(*writer, "synchronous"), SqlValue(qint64(2))); // FULL
    EXPECT_EQ(pragma(*writer, "busy_timeout"), SqlValue(qint64(5000)));
    EXPECT_EQ(pragma(*writer, "journal_size_limit"), SqlValue(qint64(4 * 1024 * 1024)));
    EXPECT_EQ(pragma(*reader, "journal_mode"), SqlValue(QStringLiteral("wal")));
    EXPECT_EQ(pragma(*reader, "busy_timeout"), SqlValue(qint64(5000)));
    EXPECT_EQ(pragma(*reader, "query_only"), SqlValue(qint64(1)));
}

// Where the file system gives SQLite no shared memory for the log's index, asking for WAL
// leaves the store in rollback mode. That store still works, more slowly: it opens, saves,
// and the log says why.
TEST(ModelContainer, StoreWithoutWalOpensInRollbackModeAndSaysSo)
{
    sqlite3_vfs* const standard = sqlite3_vfs_find(nullptr);
    // The second argument makes this VFS the default for every open that follows. It offers SQLite
    // no shared memory, and without that the request for WAL is not granted.
    ASSERT_EQ(sqlite3_vfs_register(sqlite3_vfs_find("unix-none"), 1), SQLITE_OK);
    // The default VFS holds for the whole process. The guard puts the usual one back even if an
    // assertion leaves the test early; otherwise later tests would run without WAL.
    const auto restore = qScopeGuard([standard] { sqlite3_vfs_register(standard, 1); });

    const auto configuration = fileStore();
    WarningLog warnings;
    auto container = open(configuration);
    ASSERT_TRUE(container);
    EXPECT_EQ(pragma(*container, "journal_mode"), SqlValue(QStringLiteral("delete")));
    // Falling back to the slower journal must not weaken durability, so the value is the same as
    // in WAL mode.
    EXPECT_EQ(pragma(*container, "synchronous"), SqlValue(qint64(2)));
    ASSERT_EQ(warnings.warnings().size(), 1);
    EXPECT_TRUE(warnings.warnings().first().contains(configuration.url));
    EXPECT_TRUE(warnings.warnings().first().contains(QLatin1String("WAL")));

    ModelContext context(container);
    context.insert(newCard(QStringLiteral("kept")));
    saveOrFail(context);
    EXPECT_EQ(storedTitles(configuration), QStringList{QStringLiteral("kept")});
}

// One large card must not leave a log of its size beside the store for as long as the
// program runs.
TEST(ModelContainer, LargeSaveLeavesNoLargeLog)
{
    // The large card is written on purpose.
    const GuiThreadGuard::AllowLongStatements largeCard;
    const auto configuration = fileStore();
    auto container = open(configuration);
    auto reader = open(readerOf(configuration)); // another process reading now and then
    ModelContext context(container);
    auto card = newCard(QStringLiteral("large"));
    // The body is 20 MB, five times the 4 MB that the writer sets as its journal_size_limit. The
    // text has to pass through the log to be saved, yet the file may not stay that large
    // afterwards.
    card->setContent(QString(20 * 1024 * 1024, QLatin1Char('x')));
    context.insert(card);
    saveOrFail(context);

    const QString log = configuration.url + QStringLiteral("-wal");
    EXPECT_LE(QFileInfo(log).size(), 4 * 1024 * 1024);
    ModelContext reading(reader);
    // The test reads the stored body back on purpose.
    GuiThreadGuard::AllowLargeReads allowed;
    EXPECT_EQ(cardWithId(reading, card->id())->content().size(), 20 * 1024 * 1024);

    // A small change is saved after the other connection has read the store, to show that the log
    // stays within the limit then as well.
    card->setTitle(QStringLiteral("large, renamed"));
    saveOrFail(context);
    EXPECT_LE(QFileInfo(log).size(), 4 * 1024 * 1024);
}

// An open that fails says why, in the system's words, and which file it was.
TEST(ModelContainer, OpenErrorsCarryTheSystemsReason)
{
    // storePath prepares the directory it is given and returns the path to open; error is the
    // errno value whose text the message must carry.
    struct Case {
        const char* name;
        std::function<QString(const QString& dir)> storePath;
        int error;
    };
    const QList<Case> cases = {
        {"a directory",
         [](const QString& dir) {
             QDir(dir).mkdir(QStringLiteral("default.store"));
             return dir + QStringLiteral("/default.store");
         },
         EISDIR},
        {"under a file",
         [](const QString& dir) {
             QFile file(dir + QStringLiteral("/file"));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return file.fileName() + QStringLiteral("/default.store");
         },
         ENOTDIR},
        {"in a missing directory",
         [](const QString& dir) { return dir + QStringLiteral("/missing/default.store"); }, ENOENT},
        {"without permission",
         [](const QString& dir) {
             ::chmod(QFile::encodeName(dir).constData(), 0500);
             // Mode 0500 lets the owner list and enter the directory but not write to it, so
             // creating the store file is the step that fails.
             return dir + QStringLiteral("/default.store");
         },
         EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.error == EACCES && ::geteuid() == 0)
            continue; // permissions do not hold for root
        ModelConfiguration configuration;
        const QString dir = pinora::testing::makeTempDir(QStringLiteral("open"));
        configuration.url = c.storePath(dir);
        // The open runs while the directory still has the rights that the case gave it. They are
        // restored straight afterwards, before an assertion can end the test, so that the
        // directory can be cleaned up.
        auto opened = ModelContainer::open(Schema{}, configuration);
        ::chmod(QFile::encodeName(dir).constData(), 0700);
        ASSERT_FALSE(opened.ok());
        const Error& error = opened.error();
        EXPECT_EQ(error.domain, PersistenceError::sqliteDomain);
        // SQLite's extended codes keep the general one in their lowest byte.
        // SQLITE_CANTOPEN_ISDIR, for example, is 526, and 526 & 0xff is 14, which is
        // SQLITE_CANTOPEN.
        EXPECT_EQ(error.code & 0xff, SQLITE_CANTOPEN);
        // The expected words come from strerror, so the check holds in whatever language the
        // system reports its errors.
        EXPECT_TRUE(error.message.contains(QString::fromLocal8Bit(std::strerror(c.error))))
            << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(configuration.url)) << error.message.toStdString();
    }
}
