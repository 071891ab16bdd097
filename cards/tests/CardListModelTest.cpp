#include "CardListModel.h"

#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "SortKeys.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"
#include "support/PoolTakenUp.h"

#include <QAbstractItemModelTester>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

struct Store {
    pinora::testing::FreshContainer home;
    ModelConfiguration configuration = ClipStore::configuration(QStringLiteral("group.test"));
    std::unique_ptr<ModelContext> context =
        std::make_unique<ModelContext>(*ClipStore::makeContainer(configuration));
    std::shared_ptr<Folder> folder = Folder::make(QStringLiteral("Work"), 0);
    std::shared_ptr<Folder> other = Folder::make(QStringLiteral("Home"), 1);

    Store()
    {
        context->insert(folder);
        context->insert(other);
        EXPECT_TRUE(bool(context->save()));
    }

    std::shared_ptr<ClipCard> card(qint64 key, const std::shared_ptr<Folder>& in,
                                   ClipType type = ClipType::text)
    {
        auto card =
            ClipCard::make(QStringLiteral("card %1").arg(key), QStringLiteral("body"), type, in);
        card->setSortKey(SortKeys::pad(SortKeys::base + key * 1000));
        context->insert(card);
        return card;
    }

    // Cards 1 to `count` in `in`, in that order, saved.
    void fill(int count, const std::shared_ptr<Folder>& in)
    {
        for (int i = count; i > 0; --i)
            card(i, in);
        EXPECT_TRUE(bool(context->save()));
    }
};

// Records the model's changes as a list of words, and fails on a reset.
struct Changes {
    explicit Changes(QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int) {
                             log << QStringLiteral("insert %1").arg(first);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int) {
                             log << QStringLiteral("remove %1").arg(first);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                             log << QStringLiteral("move %1 %2").arg(from).arg(to);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& at) {
            log << QStringLiteral("change %1").arg(at.row());
        });
        QObject::connect(&model, &QAbstractItemModel::modelReset,
                         [this] { log << QStringLiteral("reset"); });
    }
    QStringList take() { return std::exchange(log, {}); }
    QStringList log;
};

// A model on a scope of the store, checked by Qt's model tester, its changes recorded.
struct Watched {
    Watched(Store& store, const CardScope& scope) : model(*store.context)
    {
        model.setScope(scope);
        changes.take();
    }
    CardListModel model;
    QAbstractItemModelTester tester{&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning};
    Changes changes{model};
};

// Lets the event loop turn once: what the GUI thread was not kept from doing is done.
bool eventLoopTurned()
{
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    return pinora::testing::waitUntil([&] { return turned; });
}

// Asks for the next page, as a view scrolled to the end does, and waits until it is in.
bool readNextPage(CardListModel& model)
{
    const int before = model.rowCount();
    model.fetchMore();
    return pinora::testing::waitUntil([&] {
        return model.rowCount() > before || (!model.isReadingRows() && !model.canFetchMore());
    });
}

// The rows' titles in order, as one line that a failure prints readably.
std::string titles(const CardListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.data(model.index(i), CardListModel::TitleRole).toString();
    return out.join(QStringLiteral(", ")).toStdString();
}

// "card <first>" to "card <last>" the same way, counting down when last < first.
std::string cardTitles(int first, int last)
{
    QStringList out;
    for (int i = first; last >= first ? i <= last : i >= last; i += last >= first ? 1 : -1)
        out << QStringLiteral("card %1").arg(i);
    return out.join(QStringLiteral(", ")).toStdString();
}

QList<QUuid> ids(const CardListModel& model)
{
    QList<QUuid> out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << model.idAt(i);
    return out;
}

} // namespace

TEST(CardScope, EqualityAndHashFollowCaseAndPayload)
{
    const QUuid a = QUuid::createUuid();
    EXPECT_EQ(CardScope::folder(a), CardScope::folder(a));
    EXPECT_EQ(qHash(CardScope::folder(a)), qHash(CardScope::folder(a)));
    EXPECT_FALSE(CardScope::folder(a) == CardScope::smart(SmartFolder::recents));
    EXPECT_FALSE(CardScope::smart(SmartFolder::images) == CardScope::smart(SmartFolder::recents));
    EXPECT_FALSE(CardScope::folder(a) == CardScope::folder(QUuid::createUuid()));
}

TEST(CardListModel, ReadsAFolderInPagesInFolderOrder)
{
    Store store;
    for (int i = 250; i > 0; --i)
        store.card(i, store.folder);
    store.card(0, store.other);
    ASSERT_TRUE(bool(store.context->save()));
    CardListModel model(*store.context);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setScope(CardScope::folder(store.folder->id()));
    EXPECT_EQ(model.rowCount(), CardListModel::pageSize);
    while (model.canFetchMore())
        ASSERT_TRUE(readNextPage(model));
    ASSERT_EQ(model.rowCount(), 250);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(model.data(model.index(i), CardListModel::TitleRole).toString(),
                  QStringLiteral("card %1").arg(i + 1));
    EXPECT_LE(model.cachedRowCount(), CardListModel::cachedRows);
}

TEST(CardListModel, FollowsSavesRowByRow)
{
    Store store;
    auto first = store.card(10, store.folder);
    auto second = store.card(20, store.folder);
    auto third = store.card(30, store.folder);
    ASSERT_TRUE(bool(store.context->save()));
    Watched watched(store, CardScope::folder(store.folder->id()));
    CardListModel& model = watched.model;
    Changes& changes = watched.changes;

    auto fresh = store.card(15, store.folder);
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("insert 1")});

    third->setSortKey(SortKeys::pad(SortKeys::base));
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_EQ(changes.take(),
              (QStringList{QStringLiteral("move 3 0"), QStringLiteral("change 0")}));

    first->setTitle(QStringLiteral("renamed"));
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("change 1")});
    EXPECT_EQ(model.data(model.index(1), CardListModel::TitleRole), QStringLiteral("renamed"));

    second->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("remove 3")});

    fresh->setFolderID(store.other->id());
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("remove 2")});

    store.context->remove(first);
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("remove 1")});
    EXPECT_EQ(ids(model), QList<QUuid>{third->id()});
}

TEST(CardListModel, SavesOfAnotherContextArriveWithoutReset)
{
    Store store;
    auto kept = store.card(10, store.folder);
    auto gone = store.card(20, store.folder);
    ASSERT_TRUE(bool(store.context->save()));
    Watched watched(store, CardScope::folder(store.folder->id()));
    CardListModel& model = watched.model;
    Changes& changes = watched.changes;

    ModelContext elsewhere(*ClipStore::makeContainer(store.configuration));
    FetchDescriptor<ClipCard> byId;
    byId.predicate = CardKey::id == gone->id();
    elsewhere.remove((*elsewhere.fetch(byId)).first());
    auto added = ClipCard::make(QStringLiteral("added"), QString(), ClipType::text,
                                Folder::live(elsewhere).first());
    added->setSortKey(SortKeys::pad(SortKeys::base));
    elsewhere.insert(added);
    ASSERT_TRUE(bool(elsewhere.save()));
    // Read again off the GUI thread; the rows change when the read comes back.
    EXPECT_TRUE(pinora::testing::waitUntil(
        [&] { return ids(model) == QList<QUuid>{added->id(), kept->id()}; }));
    EXPECT_FALSE(changes.log.contains(QStringLiteral("reset")));
}

// A bulk deletion saved elsewhere (a sign-out erasing the library in batches) takes the rows
// it names away in runs, without reading the store again: the rows of the next page come
// when the view asks for them.
TEST(CardListModel, ABatchOfDeletionsSavedElsewhereRemovesItsRowsInRunsWithoutReading)
{
    Store store;
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < CardListModel::pageSize + 5; ++i)
        cards << store.card(i + 1, store.folder);
    ASSERT_TRUE(bool(store.context->save()));
    // No model tester here: it asks for more rows as the rows change, which a view does only
    // when it needs them.
    CardListModel model(*store.context);
    model.setScope(CardScope::folder(store.folder->id()));
    Changes changes(model);
    ASSERT_EQ(model.rowCount(), CardListModel::pageSize);
    ASSERT_TRUE(model.canFetchMore());

    // Rows 0-2 and 5 go, and a card of a page not read yet.
    ModelContext elsewhere(*ClipStore::makeContainer(store.configuration));
    FetchDescriptor<ClipCard> batch;
    const QList<QUuid> gone{cards[0]->id(), cards[1]->id(), cards[2]->id(), cards[5]->id(),
                            cards.last()->id()};
    batch.predicate = CardKey::id.in(gone);
    const auto found = elsewhere.fetch(batch);
    ASSERT_TRUE(found);
    for (const auto& card : *found)
        elsewhere.remove(card);
    ASSERT_TRUE(bool(elsewhere.save()));
    EXPECT_EQ(changes.take(), (QStringList{QStringLiteral("remove 5"), QStringLiteral("remove 0")}));
    EXPECT_EQ(model.rowCount(), CardListModel::pageSize - 4);
    EXPECT_EQ(ids(model).mid(0, 3), (QList<QUuid>{cards[3]->id(), cards[4]->id(), cards[6]->id()}));
    ASSERT_TRUE(model.canFetchMore());
    ASSERT_TRUE(readNextPage(model));
    EXPECT_EQ(model.rowCount(), CardListModel::pageSize);
    EXPECT_EQ(model.idAt(model.rowCount() - 1), cards[cards.size() - 2]->id());
}

TEST(CardListModel, RecentsHoldEachCardOnceAndAtMostFifty)
{
    Store store;
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 0; i < 60; ++i) {
        auto card = store.card(i, i % 2 ? store.folder : store.other);
        card->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-1000 + i));
        cards << card;
    }
    // The oldest card was used last: it is among the newest-used and shows first.
    cards[0]->setLastUsedAt(QDateTime::currentDateTimeUtc());
    cards[59]->setLastUsedAt(QDateTime::currentDateTimeUtc().addSecs(-5));
    cards[58]->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(bool(store.context->save()));
    CardListModel model(*store.context);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.setScope(CardScope::smart(SmartFolder::recents));
    ASSERT_EQ(model.rowCount(), 50);
    EXPECT_FALSE(model.canFetchMore());
    const QList<QUuid> shown = ids(model);
    EXPECT_EQ(shown.first(), cards[0]->id());
    EXPECT_EQ(shown.count(cards[59]->id()), 1);
    EXPECT_FALSE(shown.contains(cards[58]->id()));

    Changes changes(model);
    cards[30]->setLastUsedAt(QDateTime::currentDateTimeUtc().addSecs(5));
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_FALSE(changes.log.contains(QStringLiteral("reset")));
    EXPECT_EQ(model.idAt(0), cards[30]->id());
    EXPECT_EQ(model.rowCount(), 50);
}

// Pulled pages are saved in the background many times a second: the recents list reads its
// queries again at once for the first save of a burst, and once more for the rest together,
// each time off the GUI thread, so the saves themselves change no row here.
TEST(CardListModel, ABurstOfSavesElsewhereIsReadOnceForTheFirstAndOnceForTheRest)
{
    Store store;
    store.card(1, store.folder);
    ASSERT_TRUE(bool(store.context->save()));
    Watched watched(store, CardScope::smart(SmartFolder::recents));
    ASSERT_EQ(watched.model.rowCount(), 1);
    ModelContext elsewhere(*ClipStore::makeContainer(store.configuration));
    const auto folder = Folder::live(elsewhere).first();
    QList<QUuid> pulled;
    for (int page = 0; page < 5; ++page) {
        auto card = ClipCard::make(QStringLiteral("pulled %1").arg(page), QStringLiteral("body"),
                                   ClipType::text, folder);
        card->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(page + 10));
        elsewhere.insert(card);
        ASSERT_TRUE(bool(elsewhere.save()));
        pulled.prepend(card->id());
    }
    EXPECT_EQ(watched.model.rowCount(), 1);
    EXPECT_TRUE(pinora::testing::waitUntil([&] { return watched.model.rowCount() == 6; }));
    EXPECT_EQ(ids(watched.model).mid(0, 5), pulled);
    EXPECT_FALSE(watched.changes.log.contains(QStringLiteral("reset")));
}

TEST(CardListModel, ImagesShowOnlyLiveImagesNewestFirst)
{
    Store store;
    auto older = store.card(1, store.folder, ClipType::image);
    older->setCreatedAt(QDateTime::currentDateTimeUtc().addSecs(-10));
    auto newer = store.card(2, store.other, ClipType::image);
    store.card(3, store.folder, ClipType::text);
    store.card(4, store.folder, ClipType::image)->setDeletedAt(QDateTime::currentDateTimeUtc());
    ASSERT_TRUE(bool(store.context->save()));
    CardListModel model(*store.context);
    model.setScope(CardScope::smart(SmartFolder::images));
    EXPECT_EQ(ids(model), (QList<QUuid>{newer->id(), older->id()}));
}

using pinora::testing::PoolTakenUp;

// The panel's list is read where the window does not wait: while no thread of the pool is
// free to read it, the GUI thread goes on turning and the rows shown stay; then they come.
TEST(CardListModel, LoadingAScopeReadsItOffTheGuiThread)
{
    Store store;
    store.fill(150, store.folder);
    Watched watched(store, CardScope::folder(store.other->id()));
    ASSERT_EQ(watched.model.rowCount(), 0);

    PoolTakenUp pool;
    QSignalSpy loaded(&watched.model, &CardListModel::loaded);
    watched.model.loadScope(CardScope::folder(store.folder->id()));
    ASSERT_TRUE(eventLoopTurned());
    EXPECT_TRUE(watched.model.isLoading());
    EXPECT_EQ(watched.model.rowCount(), 0);
    EXPECT_EQ(watched.model.scope(), CardScope::folder(store.other->id()));

    pool.letGo();
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(watched.model.scope(), CardScope::folder(store.folder->id()));
    ASSERT_EQ(watched.model.rowCount(), CardListModel::pageSize);
    EXPECT_EQ(watched.model.data(watched.model.index(0), CardListModel::TitleRole).toString(),
              QStringLiteral("card 1"));
    EXPECT_TRUE(watched.model.canFetchMore());
    EXPECT_EQ(watched.changes.take(), QStringList{QStringLiteral("reset")});
}

// A read in the background misses nothing: a card saved while it runs is in the list once it
// is shown, and of two scopes asked for in a row the later one is shown.
TEST(CardListModel, LoadingAScopeFollowsSavesMadeMeanwhileAndTheLastScopeAskedFor)
{
    Store store;
    store.card(10, store.folder);
    store.card(10, store.other);
    ASSERT_TRUE(bool(store.context->save()));
    CardListModel model(*store.context);
    QSignalSpy loaded(&model, &CardListModel::loaded);
    model.loadScope(CardScope::folder(store.other->id()));
    model.loadScope(CardScope::folder(store.folder->id()));
    auto added = store.card(5, store.folder);
    ASSERT_TRUE(bool(store.context->save()));
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(loaded.size(), 1);
    EXPECT_EQ(model.scope(), CardScope::folder(store.folder->id()));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.idAt(0), added->id());
}

// Scrolling on past the rows read costs the GUI thread no read: the next page is read on the
// pool, asked for by the view (fetchMore) or ahead of it once it shows rows near the end,
// and appended when it comes.
TEST(CardListModel, ScrollingPastTheRowsReadReadsTheNextPageOffTheGuiThread)
{
    Store store;
    store.fill(250, store.folder);
    Watched watched(store, CardScope::folder(store.folder->id()));
    CardListModel& model = watched.model;
    ASSERT_EQ(model.rowCount(), CardListModel::pageSize);

    {
        PoolTakenUp pool;
        model.fetchMore();
        ASSERT_TRUE(eventLoopTurned());
        EXPECT_TRUE(model.isReadingRows());
        EXPECT_EQ(model.rowCount(), CardListModel::pageSize);
    }
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return model.rowCount() == 200; }));
    EXPECT_EQ(model.data(model.index(100), CardListModel::TitleRole).toString(),
              QStringLiteral("card 101"));
    EXPECT_EQ(watched.changes.take(), QStringList{QStringLiteral("insert 100")});

    // A row shown near the end brings the last page without the view asking for more.
    EXPECT_EQ(model.data(model.index(170), CardListModel::TitleRole).toString(),
              QStringLiteral("card 171"));
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return model.rowCount() == 250; }));
    EXPECT_FALSE(model.canFetchMore());
    const QList<QUuid> shown = ids(model);
    EXPECT_EQ(QSet<QUuid>(shown.begin(), shown.end()).size(), 250);
    EXPECT_EQ(model.data(model.index(249), CardListModel::TitleRole).toString(),
              QStringLiteral("card 250"));
}

// Rows whose cells are no longer held (a long list keeps a bounded number) show as empty
// cells while theirs are read on the pool, and the view is told when they are in.
TEST(CardListModel, CellsNotHeldAreReadOffTheGuiThreadAndShowEmptyMeanwhile)
{
    Store store;
    const int cards = CardListModel::cachedRows + 2 * CardListModel::pageSize;
    store.fill(cards, store.folder);
    Watched watched(store, CardScope::folder(store.folder->id()));
    CardListModel& model = watched.model;
    while (model.canFetchMore())
        ASSERT_TRUE(readNextPage(model));
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return !model.isReadingRows(); }));
    ASSERT_EQ(model.rowCount(), cards);
    ASSERT_LT(model.cachedRowCount(), cards);
    int notHeld = -1;
    for (int row = 0; row < cards && notHeld < 0; ++row) {
        if (!model.heldRow(model.idAt(row)))
            notHeld = row;
    }
    ASSERT_GE(notHeld, 0);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    {
        PoolTakenUp pool;
        EXPECT_FALSE(model.data(model.index(notHeld), CardListModel::TitleRole).isValid());
        ASSERT_TRUE(eventLoopTurned());
        EXPECT_TRUE(model.isReadingRows());
        EXPECT_FALSE(model.heldRow(model.idAt(notHeld)));
    }
    ASSERT_TRUE(pinora::testing::waitUntil([&] { return !changed.isEmpty(); }));
    const auto first = changed.first().at(0).value<QModelIndex>().row();
    const auto last = changed.first().at(1).value<QModelIndex>().row();
    EXPECT_LE(first, notHeld);
    EXPECT_GE(last, notHeld);
    EXPECT_EQ(model.data(model.index(notHeld), CardListModel::TitleRole).toString(),
              QStringLiteral("card %1").arg(notHeld + 1));
}

// A save the rows cannot follow from memory has the store read again where the window does
// not wait: while no thread of the pool is free, the GUI thread goes on turning and the rows
// stay as they were; once the read is in, they are as the store holds them.
TEST(CardListModel, SavesTheRowsCannotFollowFromMemoryAreReadOffTheGuiThread)
{
    struct Case {
        const char* name;
        // Fills the store and answers the scope shown.
        std::function<CardScope(Store&)> fill;
        // The save, made while the pool is taken up.
        std::function<void(Store&, CardListModel&)> save;
        std::string meanwhile;
        std::string after;
    };
    const auto folderOfThree = [](Store& store) {
        store.fill(3, store.folder);
        return CardScope::folder(store.folder->id());
    };
    const QList<Case> cases{
        {"a card saved through the window's context that it no longer holds", folderOfThree,
         [](Store& store, CardListModel&) {
             {
                 FetchDescriptor<ClipCard> second;
                 second.predicate = CardKey::title == QStringLiteral("card 2");
                 const auto found = store.context->fetch(second);
                 ASSERT_TRUE(found && found->size() == 1);
                 found->first()->setSortKey(SortKeys::pad(SortKeys::base));
             }
             ASSERT_TRUE(bool(store.context->save()));
         },
         cardTitles(1, 3), "card 2, card 1, card 3"},
        {"a save whose changes are not known", folderOfThree,
         [](Store& store, CardListModel&) {
             ModelContext elsewhere(*ClipStore::makeContainer(store.configuration));
             auto card = ClipCard::make(QStringLiteral("card 0"), QStringLiteral("body"),
                                        ClipType::text, Folder::live(elsewhere).first());
             card->setSortKey(SortKeys::pad(SortKeys::base));
             elsewhere.insert(card);
             ASSERT_TRUE(bool(elsewhere.save()));
             emit SaveNotifications::instance().didSave(store.context.get(), SavedChanges{});
         },
         cardTitles(1, 3), cardTitles(0, 3)},
        {"saves missed while another scope was loading", folderOfThree,
         [](Store& store, CardListModel& model) {
             model.loadScope(CardScope::folder(store.other->id()));
             store.card(0, store.folder);
             ASSERT_TRUE(bool(store.context->save()));
             model.setScope(CardScope::folder(store.folder->id()));
         },
         cardTitles(1, 3), cardTitles(0, 3)},
        {"a deletion from a full recents list, which brings in the next card",
         [](Store& store) {
             const QDateTime now = QDateTime::currentDateTimeUtc();
             for (int i = 1; i <= 51; ++i)
                 store.card(i, store.folder)->setCreatedAt(now.addSecs(-100 + i));
             EXPECT_TRUE(bool(store.context->save()));
             return CardScope::smart(SmartFolder::recents);
         },
         [](Store& store, CardListModel&) {
             FetchDescriptor<ClipCard> newest;
             newest.predicate = CardKey::title == QStringLiteral("card 51");
             const auto found = store.context->fetch(newest);
             ASSERT_TRUE(found && found->size() == 1);
             found->first()->setDeletedAt(QDateTime::currentDateTimeUtc());
             ASSERT_TRUE(bool(store.context->save()));
         },
         cardTitles(50, 2), cardTitles(50, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store store;
        Watched watched(store, c.fill(store));
        {
            PoolTakenUp pool;
            c.save(store, watched.model);
            ASSERT_TRUE(eventLoopTurned());
            EXPECT_EQ(titles(watched.model), c.meanwhile);
        }
        EXPECT_TRUE(pinora::testing::waitUntil([&] { return titles(watched.model) == c.after; }))
            << titles(watched.model);
        EXPECT_FALSE(watched.changes.log.contains(QStringLiteral("reset")));
    }
}

// A card saved or used through the window's context shows at the top of the recents at once,
// placed from memory: a card another context saved a moment before, which only a read of the
// store brings, is not there until that read, made on the pool, is in.
TEST(CardListModel, ASaveThroughTheWindowsContextIsInTheRecentsAtOnceWithoutARead)
{
    Store store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<std::shared_ptr<ClipCard>> cards;
    for (int i = 1; i <= 3; ++i) {
        cards << store.card(i, store.folder);
        cards.last()->setCreatedAt(now.addSecs(-100 + i));
    }
    ASSERT_TRUE(bool(store.context->save()));
    Watched watched(store, CardScope::smart(SmartFolder::recents));
    ASSERT_EQ(titles(watched.model), cardTitles(3, 1));

    PoolTakenUp pool;
    ModelContext elsewhere(*ClipStore::makeContainer(store.configuration));
    auto theirs = ClipCard::make(QStringLiteral("theirs"), QStringLiteral("body"), ClipType::text,
                                 Folder::live(elsewhere).first());
    theirs->setCreatedAt(now.addSecs(10));
    elsewhere.insert(theirs);
    ASSERT_TRUE(bool(elsewhere.save()));

    auto mine = store.card(4, store.other);
    mine->setTitle(QStringLiteral("mine"));
    mine->setCreatedAt(now.addSecs(20));
    cards[0]->setLastUsedAt(now.addSecs(30));
    ASSERT_TRUE(bool(store.context->save()));
    EXPECT_EQ(titles(watched.model), "card 1, mine, card 3, card 2");

    pool.letGo();
    EXPECT_TRUE(pinora::testing::waitUntil(
        [&] { return titles(watched.model) == "card 1, mine, theirs, card 3, card 2"; }))
        << titles(watched.model);
    EXPECT_FALSE(watched.changes.log.contains(QStringLiteral("reset")));
}
