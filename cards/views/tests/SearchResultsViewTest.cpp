/*
 * Runs real searches over a small library and checks the rows that come out, first in
 * SearchResultsModel alone and then in the QML view on top of it. A query passes a debounce timer
 * and starts a search, whose folders become a header row followed by rows of cards. The cells of
 * those rows are read later, on a pool thread, and arrive as dataChanged. So the tests wait twice,
 * for the search and for the cells. The later ones hold back the pool or replace the timer to
 * check what happens in between.
 */
#include "CardSearch.h"
#include "CardSearchData.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "GridFixture.h"
#include "MemoryAppearanceSource.h"
#include "ModelContext.h"
#include "QmlHarness.h"
#include "SearchResultsModel.h"
#include "SortKeys.h"
#include "SqliteConnection.h"
#include "Theme.h"
#include "UuidText.h"
#include "support/ContainerFixtures.h"
#include "support/EventWaits.h"
#include "support/PoolTakenUp.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::PoolTakenUp;
using pinora::testing::QmlHarness;
using pinora::testing::waitUntil;

namespace {

void keepShot(const QImage& image, const QString& name)
{
    // Without the variable the name is empty and no picture is written, so the tests run the same
    // with or without it.
    const QString dir = qEnvironmentVariable("PINORA_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        image.save(QDir(dir).filePath(name));
}

// Three folders, two of them with the same sort order so that their ids decide, and
// cards saved in another order than the folders keep them in.
struct Library {
    // The members are built from top to bottom, and the later ones rely on the earlier: the
    // context and the search both open `configuration`, and the services take the context. Keep
    // this order when adding members.
    pinora::testing::FreshContainer home;
    ModelConfiguration configuration = ClipStore::configuration(QStringLiteral("group.test"));
    std::unique_ptr<ModelContext> context =
        std::make_unique<ModelContext>(*ClipStore::makeContainer(configuration));
    std::shared_ptr<Folder> recipes = Folder::make(QStringLiteral("Recipes"), 1);
    std::shared_ptr<Folder> work = Folder::make(QStringLiteral("Work <b>notes</b>"), 0);
    std::shared_ptr<Folder> travel = Folder::make(QStringLiteral("Travel"), 1);
    // The locale is fixed to English so that the results don't depend on the machine's own
    // settings.
    CardSearch search{configuration, QLocale(QLocale::English)};
    pinora::testing::CardServicesFixture services{*context};

    // Work has sort order 0 and comes first. Whatever ids were drawn, `recipes` ends up as the
    // folder with the smaller one, so the tests can rely on Work, Recipes, Travel.
    Library()
    {
        // Travel and Recipes share a sort order: the smaller id comes first.
        if (travel->id().toRfc4122() < recipes->id().toRfc4122())
            std::swap(travel, recipes);
        // A swap exchanges the folders together with their names, so the names are set again to
        // match the variables. Without a swap this changes nothing.
        recipes->setName(QStringLiteral("Recipes"));
        travel->setName(QStringLiteral("Travel"));
        for (const auto& folder : {recipes, work, travel})
            context->insert(folder);
        // Saved with key 3 before the card with key 1, so results that followed the order of
        // saving would put "Café order" ahead of "Standup" and fail.
        card(work, 3, QStringLiteral("Café order"), QStringLiteral("two flat whites"));
        card(work, 1, QStringLiteral("Standup"), QStringLiteral("coffee at ten"));
        // No title here: a row has to fall back on the content. The capitals check that "coffee"
        // is found in any case.
        card(recipes, 2, QString(), QStringLiteral("COFFEE cake with walnuts"));
        card(recipes, 1, QStringLiteral("Bread"), QStringLiteral("flour, water, salt"));
        card(travel, 5, QStringLiteral("Lisbon"), QStringLiteral("café da manhã"));
        // Keys 10 to 14 put these five after Lisbon with its 5. "espresso" finds just them, while
        // "cafe" finds Lisbon as well, through its content.
        for (int i = 0; i < 5; ++i)
            card(travel, 10 + i, QStringLiteral("Café %1").arg(i), QStringLiteral("espresso"));
        EXPECT_TRUE(bool(context->save()));
    }
    std::shared_ptr<ClipCard> card(const std::shared_ptr<Folder>& folder, int key,
                                   const QString& title, const QString& content)
    {
        auto card = ClipCard::make(title, content, ClipType::text, folder);
        // Keys are spread 1000 apart, so key 3 becomes the base plus 3000. The card is only
        // inserted here; the constructor saves all of them at once.
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(key) * 1000));
        context->insert(card);
        return card;
    }
};

// A timer that never runs by itself. It leaves the callback in a slot owned by the test, which
// calls it when the wait should be over. An empty slot means that no wait is running. The slot has
// to outlive the timer.
struct HandTimer final : DebounceTimer {
    std::function<void()>* due;
    explicit HandTimer(std::function<void()>* slot) : due(slot) {}
    // The delay is ignored, and a second start replaces the callback of the first, as restarting a
    // debounce would.
    void start(std::chrono::milliseconds, std::function<void()> fire) override { *due = fire; }
    void stop() override { *due = {}; }
};

// Views create their delegates without a QObject parent: walk the visual tree.
QQuickItem* itemNamed(QQuickItem* root, const QString& name)
{
    // The search goes depth first and starts with the root itself. It returns the first match, or
    // null if there is none, so callers assert on the result.
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = itemNamed(child, name))
            return found;
    return nullptr;
}

// Turns the rows into text that is easy to compare: a header gives "Travel (6)", a row of cards
// gives "  Lisbon | Café 0". Asking for CardsRole also makes the model read cells it hasn't read
// yet; until they arrive their titles come out empty.
QStringList rowsOf(const SearchResultsModel& model)
{
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r);
        if (index.data(SearchResultsModel::KindRole).toString() == QLatin1String("header")) {
            rows << index.data(SearchResultsModel::FolderNameRole).toString() +
                        QStringLiteral(" (%1)").arg(
                            index.data(SearchResultsModel::CardCountRole).toInt());
            continue;
        }
        QStringList titles;
        for (const QVariant& card : index.data(SearchResultsModel::CardsRole).toList()) {
            const QVariantMap cell = card.toMap();
            // The preview stands in for an empty title, which is how "COFFEE cake with walnuts"
            // gets into the expected rows.
            titles << (cell[QStringLiteral("title")].toString().isEmpty()
                           ? cell[QStringLiteral("preview")].toString()
                           : cell[QStringLiteral("title")].toString());
        }
        rows << QStringLiteral("  ") + titles.join(QStringLiteral(" | "));
    }
    return rows;
}

// The rows as they show once the cells they ask for are read.
QStringList shownRows(const SearchResultsModel& model)
{
    // The result is dropped on purpose: this pass only makes the model ask for its cells. Without
    // it no read might be running yet, the wait would end at once and the second pass would find
    // empty cells.
    rowsOf(model);
    EXPECT_TRUE(waitUntil([&] { return !model.isReadingCells(); }));
    return rowsOf(model);
}

QStringList titlesOfRow(const SearchResultsModel& model, int row)
{
    QStringList titles;
    // cellsOfRow starts a read for cells not read yet, so calling this is also a request.
    for (const CardCellFields& cell : model.cellsOfRow(row))
        titles << cell.title;
    return titles;
}

// `model` on the library's search, showing `query` in `columns` columns: true once that
// search is done and found something.
bool searchedFor(SearchResultsModel& model, Library& library, const QString& query, int columns)
{
    // The search is handed over last, so it starts with the environment, the columns and the text
    // already in place.
    model.setEnvironment(library.services.environment.get());
    model.setColumns(columns);
    model.setSearchText(query);
    model.setCardSearch(&library.search);
    // Asking for a group as well keeps a model that hasn't started yet from passing as done. A
    // query that finds nothing ends in false here.
    return waitUntil([&] { return !model.isBusy() && model.groupCount() > 0; });
}

// Lets the event loop turn once: what the GUI thread was not kept from doing is done.
bool eventLoopTurned()
{
    // The timer's callback can only run from the event loop. When it has, the GUI thread was not
    // blocked and events queued before it have had their chance.
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    return waitUntil([&] { return turned; });
}

} // namespace

TEST(SearchResultsModel, GroupsInFolderOrderWithCardsInFolderOrderInRowsOfTheColumns)
{
    Library library;
    SearchResultsModel model;
    // Follows the model for the whole test and checks that the signals it sends agree with the
    // rows it reports.
    QAbstractItemModelTester tester(&model);
    // "coffee" is found in the content of one card and, in capitals, in that of another. Travel
    // has no match and so gets no header.
    ASSERT_TRUE(searchedFor(model, library, QStringLiteral("coffee"), 2));
    EXPECT_EQ(shownRows(model), (QStringList{"Work <b>notes</b> (1)", "  Standup", "Recipes (1)",
                                          "  COFFEE cake with walnuts"}));

    model.setSearchText(QStringLiteral("cafe"));
    // Waits for a header that only the new query brings, so the test can't go on with the rows of
    // "coffee". Typed without an accent, "cafe" has to find "Café" as well.
    ASSERT_TRUE(waitUntil([&] { return rowsOf(model).contains(QStringLiteral("Travel (6)")); }));
    EXPECT_EQ(shownRows(model),
              (QStringList{"Work <b>notes</b> (1)", "  Café order", "Travel (6)",
                           "  Lisbon | Café 0", "  Café 1 | Café 2", "  Café 3 | Café 4"}));
    // No new search is needed: the six cards of Travel are laid out again as 4 and 2. The first
    // two rows are left out of the comparison because Work's single card stays where it was.
    model.setColumns(4);
    EXPECT_EQ(
        shownRows(model).mid(2),
        (QStringList{"Travel (6)", "  Lisbon | Café 0 | Café 1 | Café 2", "  Café 3 | Café 4"}));
}

TEST(SearchResultsModel, EditsReachTheShownCellsWithoutLosingTheRows)
{
    Library library;
    SearchResultsModel model;
    QAbstractItemModelTester tester(&model);
    ASSERT_TRUE(searchedFor(model, library, QStringLiteral("espresso"), 3));
    ASSERT_EQ(model.groupCount(), 1);
    ASSERT_EQ(shownRows(model)[1], QStringLiteral("  Café 0 | Café 1 | Café 2"));

    // Counted from here on, so only what the edit causes is seen. A reset would make a view drop
    // its delegates and its place.
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    FetchDescriptor<ClipCard> byTitle;
    byTitle.predicate = CardKey::title == QStringLiteral("Café 1");
    auto card = library.context->fetch(byTitle).value().first();
    // The card still matches, because "espresso" is in its content. It should keep its place and
    // change only its title.
    card->setTitle(QStringLiteral("Ristretto"));
    ASSERT_TRUE(bool(library.context->save()));
    // Read straight after the save, before the event loop has run. The old title must still be
    // there, not an empty cell.
    EXPECT_EQ(rowsOf(model)[1], QStringLiteral("  Café 0 | Café 1 | Café 2"))
        << "the cells keep what they show until their new values are read";
    ASSERT_TRUE(waitUntil([&] { return rowsOf(model)[1].contains(QStringLiteral("Ristretto")); }));
    EXPECT_EQ(rowsOf(model)[1], QStringLiteral("  Café 0 | Ristretto | Café 2"));
    EXPECT_EQ(resets, 0);
}

// "espresso" in three columns: 0 Travel (5)   1 [Café 0, Café 1, Café 2]   2 [Café 3, Café 4]
TEST(SearchResultsModel, CellsAreReadOffTheGuiThreadShowEmptyMeanwhileAndArriveAsARowChange)
{
    Library library;
    SearchResultsModel model;
    QAbstractItemModelTester tester(&model);
    ASSERT_TRUE(searchedFor(model, library, QStringLiteral("espresso"), 3));
    ASSERT_EQ(model.rowCount(), 3);

    // Gets one entry for each change that covers row 1, so its size is the number of times that
    // row was told to update.
    QList<int> rowChanges;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                         EXPECT_TRUE(roles.contains(SearchResultsModel::CardsRole));
                         if (first.row() <= 1 && last.row() >= 1)
                             rowChanges << 1;
                     });
    // Keeps the pool's threads busy, so a read can be asked for but not carried out until letGo.
    // This makes the state in between last long enough to be checked.
    PoolTakenUp pool;
    // The call returns at once with one entry for each card. The ids are known from the search;
    // only the texts have to be read.
    const QList<CardCellFields> waiting = model.cellsOfRow(1);
    ASSERT_EQ(waiting.size(), 3);
    for (const CardCellFields& cell : waiting) {
        EXPECT_FALSE(cell.id.isNull()) << "an empty cell still stands for its card";
        EXPECT_TRUE(cell.title.isEmpty() && cell.preview.isEmpty()) << cell.title.toStdString();
    }
    // If the read were done on the GUI thread, it would be over by now, and the check below would
    // fail.
    ASSERT_TRUE(eventLoopTurned());
    EXPECT_TRUE(model.isReadingCells());
    // Asked again while their read waits: the same read brings them.
    EXPECT_EQ(titlesOfRow(model, 1), (QStringList{"", "", ""}));
    ASSERT_TRUE(eventLoopTurned());
    EXPECT_TRUE(rowChanges.isEmpty());

    // The read can run now. Its result still needs the event loop, which the wait below keeps
    // turning.
    pool.letGo();
    ASSERT_TRUE(waitUntil([&] { return !rowChanges.isEmpty() && !model.isReadingCells(); }));
    EXPECT_EQ(titlesOfRow(model, 1), (QStringList{"Café 0", "Café 1", "Café 2"}));
    EXPECT_EQ(model.cellsOfRow(1)[1].preview, QStringLiteral("espresso"));
    // Gives a second, unwanted change the chance to arrive before the changes are counted.
    ASSERT_TRUE(eventLoopTurned());
    EXPECT_EQ(rowChanges.size(), 1) << "one read for the cells asked for twice";
}

TEST(SearchResultsModel, CellsReadWhileTheColumnsChangeReachTheRowsThatShowThemNow)
{
    Library library;
    SearchResultsModel model;
    ASSERT_TRUE(searchedFor(model, library, QStringLiteral("espresso"), 3));
    PoolTakenUp pool;
    // Called only to start a read, while row 1 still stands for Café 0 to Café 2.
    model.cellsOfRow(1);
    ASSERT_TRUE(eventLoopTurned());
    ASSERT_TRUE(model.isReadingCells());
    // Now 0 Travel (5)   1 [Café 0, Café 1]   2 [Café 2, Café 3]   3 [Café 4]
    model.setColumns(2);
    // Connected after the columns changed, so the signals of the new layout don't count, only
    // those of the arriving cells.
    QSet<int> changed;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first, const QModelIndex& last) {
                         for (int row = first.row(); row <= last.row(); ++row)
                             changed.insert(row);
                     });
    pool.letGo();
    ASSERT_TRUE(waitUntil([&] { return !model.isReadingCells(); }));
    // The cells have to be matched to rows by card and not by the row they were asked for in: Café
    // 2 has moved from row 1 to row 2. Row 3, which holds Café 4, must be told as well.
    EXPECT_EQ(changed, (QSet<int>{1, 2, 3}));
    EXPECT_EQ(titlesOfRow(model, 2), (QStringList{"Café 2", "Café 3"}));
}

TEST(SearchResultsModel, CellsReadBeforeTheResultsChangedAreNotShown)
{
    Library library;
    SearchResultsModel model;
    ASSERT_TRUE(searchedFor(model, library, QStringLiteral("espresso"), 3));
    ASSERT_EQ(model.rowCount(), 3);

    QStringList shown;
    // Looks at the row at each change, as a view would, and keeps all titles that were ever on
    // show. A stale title that is soon replaced would still be caught.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] {
        for (const QString& title : titlesOfRow(model, 1))
            shown << title;
    });
    PoolTakenUp pool;
    model.cellsOfRow(1);
    ASSERT_TRUE(eventLoopTurned());
    ASSERT_TRUE(model.isReadingCells());
    // The read is done on its thread and holds "Café 1"; the GUI thread has not taken it yet
    // when the card is renamed.
    pool.letGo();
    // From letGo to the save the event loop is not run, so a finished read can't be delivered in
    // between. The save then makes its values out of date before the model gets to see them.
    FetchDescriptor<ClipCard> byTitle;
    byTitle.predicate = CardKey::title == QStringLiteral("Café 1");
    auto card = library.context->fetch(byTitle).value().first();
    card->setTitle(QStringLiteral("Ristretto"));
    ASSERT_TRUE(bool(library.context->save()));

    ASSERT_TRUE(waitUntil([&] { return shown.contains(QStringLiteral("Ristretto")); }));
    // The wait has ended with the new title on show, so the list now covers the whole time in
    // which the old one could have appeared.
    EXPECT_FALSE(shown.contains(QStringLiteral("Café 1"))) << shown.join(',').toStdString();
    EXPECT_EQ(titlesOfRow(model, 1), (QStringList{"Café 0", "Ristretto", "Café 2"}));
}

TEST(SearchResultsModel, GroupsArriveAsInsertedRowsAndTheEmptyStateWaitsForTheEnd)
{
    Library library;
    // The index is set up and filled here, before the model's first search, and with the same
    // locale as the library's own search.
    SqliteConnection& connection = library.context->container()->connection();
    const QLocale english(QLocale::English);
    ASSERT_TRUE(bool(CardSearchData::prepareConnection(connection)));
    ASSERT_TRUE(bool(CardSearchData::install(connection, english)));
    ASSERT_TRUE(bool(CardSearchData::indexQueued(connection, english, 100, 1 << 30)));
    // This timer calls back from within start, so the search begins before setSearchText returns.
    // That is what lets the checks below look at the model right after setting a text.
    SearchResultsModel model([] {
        struct Immediate final : DebounceTimer {
            void start(std::chrono::milliseconds, std::function<void()> fire) override { fire(); }
            void stop() override {}
        };
        return std::make_unique<Immediate>();
    });
    QAbstractItemModelTester tester(&model);
    model.setEnvironment(library.services.environment.get());
    model.setColumns(2);
    int resets = 0;
    int emptyWhileBusy = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // Counts the times the model says it is empty while a search is still running, which a view
    // would show as a short flash of the empty state.
    QObject::connect(&model, &SearchResultsModel::emptyChanged,
                     [&] { emptyWhileBusy += model.isEmpty() && model.isBusy() ? 1 : 0; });
    model.setSearchText(QStringLiteral("nothing like it"));
    model.setCardSearch(&library.search);
    // There are no rows yet, but having no rows is not the same as having found nothing: only a
    // finished search may say so.
    EXPECT_FALSE(model.isEmpty()) << "no empty state before the search is done";
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
    EXPECT_TRUE(model.isEmpty());

    // Each query below finds something, so the empty state must go as soon as the search
    // starts and stay away, and the rows of each query must arrive whole.
    const QList<std::pair<QString, QStringList>> cases{
        {QStringLiteral("cafe"),
         {"Work <b>notes</b> (1)", "  Café order", "Travel (6)", "  Lisbon | Café 0",
          "  Café 1 | Café 2", "  Café 3 | Café 4"}},
        {QStringLiteral("coffee"),
         {"Work <b>notes</b> (1)", "  Standup", "Recipes (1)", "  COFFEE cake with walnuts"}},
        {QStringLiteral("e"),
         {"Work <b>notes</b> (2)", "  Standup | Café order", "Recipes (2)",
          "  Bread | COFFEE cake with walnuts", "Travel (6)", "  Lisbon | Café 0",
          "  Café 1 | Café 2", "  Café 3 | Café 4"}},
    };
    // A search may end before its caller looks (its worker finished first), so a search is
    // seen starting by the busy flag's changes rather than by the flag itself.
    QSignalSpy busyChanges(&model, &SearchResultsModel::busyChanged);
    for (const auto& [query, rows] : cases) {
        // Cleared for each query, so that a change left over from the one before can't pass as the
        // start of this one.
        busyChanges.clear();
        model.setSearchText(query);
        EXPECT_FALSE(busyChanges.isEmpty()) << query.toStdString();
        // For the first query this is a real change, since the model was empty until now. It must
        // have left that state by the time setSearchText returns.
        EXPECT_FALSE(model.isEmpty()) << query.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
        EXPECT_EQ(shownRows(model), rows) << query.toStdString();
    }
    // In all the searches so far the rows must have come and gone by inserting and removing, never
    // by a reset.
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(emptyWhileBusy, 0);

    // A save searches the same query again: the rows being read must not drop away while
    // it runs, only the edited one changes.
    int removed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    FetchDescriptor<ClipCard> byTitle;
    byTitle.predicate = CardKey::title == QStringLiteral("Café 1");
    auto card = library.context->fetch(byTitle).value().first();
    // The query is still "e", which the new title contains, so the card stays among the results at
    // the same place.
    card->setTitle(QStringLiteral("Ristretto e"));
    busyChanges.clear();
    ASSERT_TRUE(bool(library.context->save()));
    EXPECT_FALSE(busyChanges.isEmpty()) << "the save searches again";
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
    // With two columns the edited card shares its row with Café 2, which must be unchanged.
    EXPECT_TRUE(shownRows(model).contains(QStringLiteral("  Ristretto e | Café 2")));
    EXPECT_EQ(removed, 0);
}

TEST(SearchResultsModel, ACharacterTypedAndErasedWithinTheWaitNeverSearches)
{
    Library library;
    // Declared before the model, so it is still alive when the model's timer is destroyed.
    std::function<void()> due;
    SearchResultsModel model([&] { return std::make_unique<HandTimer>(&due); });
    model.setSearchText(QStringLiteral("cafe"));
    model.setCardSearch(&library.search);
    // The first text is taken over at once. Only later changes have to wait for the timer.
    EXPECT_EQ(model.query(), QStringLiteral("cafe")) << "the first text needs no wait";
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));

    QStringList searched;
    // Connected after the first query, so the list holds only what was searched after it.
    QObject::connect(&model, &SearchResultsModel::queryChanged, [&] { searched << model.query(); });
    model.setSearchText(QStringLiteral("cafes"));
    ASSERT_TRUE(due) << "a wait runs for the new character";
    // The text is back to the query already searched. The model has to stop the timer, which
    // empties the slot, and not just start a new wait for the same text.
    model.setSearchText(QStringLiteral("cafe"));
    EXPECT_FALSE(due) << "erased within the wait: nothing left to search";
    EXPECT_TRUE(searched.isEmpty()) << searched.join(',').toStdString();
    EXPECT_FALSE(model.isBusy());

    model.setSearchText(QStringLiteral("caf"));
    // Plays the end of the wait. The slot is emptied before the callback runs, so a callback that
    // starts or stops the timer can't overwrite the function being executed.
    std::exchange(due, {})();
    EXPECT_EQ(searched, QStringList{QStringLiteral("caf")});
}

TEST(SearchResultsView, ShowsGroupsTheEmptyStateAndTheSelectionBubble)
{
    Library library;
    QmlHarness harness;
    MemoryAppearanceSource appearance(DesktopAppearance{false});
    // The snippet uses this name in a binding, so it has to be set before the snippet is created.
    harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"),
                                                       library.services.environment.get());
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.DesignSystem
        import Pinora.Cards
        Rectangle {
            width: 600; height: 520
            property alias view: view
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.boardTop }
                GradientStop { position: 1; color: Theme.boardBottom }
            }
            SearchResultsView { id: view; anchors.fill: parent; environment: testEnvironment }
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    harness.engine()
        .singletonInstance<Theme*>(qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme"))
        ->setSource(&appearance);
    auto* root = qobject_cast<QQuickItem*>(view.get());
    auto* results = root->property("view").value<QQuickItem*>();
    // The text is set before the search, so that the first search already has its query.
    results->setProperty("searchText", QStringLiteral("cafe"));
    results->setProperty("cardSearch", QVariant::fromValue<QObject*>(&library.search));
    auto* model = results->property("results").value<SearchResultsModel*>();
    ASSERT_TRUE(model);
    // A third column would need at least 720 points, and the board is only 600 wide.
    EXPECT_EQ(model->columns(), 2) << "568 points hold two columns of 240 and more";
    ASSERT_TRUE(waitUntil([&] { return model->groupCount() == 2; }));
    // The rows laid out ask for their cells, which come in the background.
    harness.render(root, QSize(600, 520));
    // The render above made the list create its rows, which is what asks for the cells. Without
    // this wait the picture below could show empty cards.
    ASSERT_TRUE(waitUntil([&] { return !model->isReadingCells(); }));
    // Rows 0 and 1 belong to Work and row 2 is the header of Travel, so row 3 is the first with
    // Travel's cards.
    EXPECT_EQ(titlesOfRow(*model, 3), (QStringList{"Lisbon", "Café 0"}));

    QImage shot = harness.render(root, QSize(600, 520));
    keepShot(shot, QStringLiteral("search-results-light.png"));
    // The name gives the group and then the card's place in that group, both from 0. It isn't the
    // model's row, which counts headers too.
    auto* first = itemNamed(root, QStringLiteral("card.item.1.0"));
    ASSERT_TRUE(first) << "the first card of the second group";
    // Two cards of 278 points leave 12 of the 568 for the space between them.
    EXPECT_EQ(first->width(), 278);
    appearance.set(DesktopAppearance{true});
    keepShot(harness.render(root, QSize(600, 520)), QStringLiteral("search-results-dark.png"));

    auto* list = root->findChild<QQuickItem*>(QStringLiteral("search.results"));
    ASSERT_TRUE(list);
    // The space below the list depends on the selection: 96 points while nothing is picked, 16
    // once the summary bubble is shown, as checked further down.
    EXPECT_EQ(list->property("bottomMargin").toReal(), 96);
    // A click with Ctrl held picks the card, as in the grid.
    auto* travelFirst = itemNamed(root, QStringLiteral("card.item.1.0"));
    auto* travelSecond = itemNamed(root, QStringLiteral("card.item.1.1"));
    ASSERT_TRUE(travelFirst && travelSecond);
    // Mouse events need a window that is really shown. The root is lent to it for the clicks and
    // taken out again right after them, so the later renders find it without a window, as the
    // earlier ones did.
    QQuickWindow window;
    window.resize(600, 520);
    root->setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QQuickItem* cell : {travelFirst, travelSecond})
        QTest::mouseClick(&window, Qt::LeftButton, Qt::ControlModifier,
                          cell->mapToScene(QPointF(cell->width() / 2, 120)).toPoint());
    root->setParentItem(nullptr);
    // The selection belongs to the library's services. The view reaches it through the
    // environment, so the test can read and cancel it from outside.
    EXPECT_EQ(library.services.selection.count(), 2);
    EXPECT_TRUE(library.services.feedback.cardID().isNull()) << "picking copies nothing";
    auto* bubble = root->findChild<QQuickItem*>(QStringLiteral("selection.summary"));
    ASSERT_TRUE(bubble);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_TRUE(bubble->property("text").toString().contains(QStringLiteral("2 picked")));
    EXPECT_EQ(list->property("bottomMargin").toReal(), 16);
    keepShot(harness.render(root, QSize(600, 520)), QStringLiteral("search-selection-dark.png"));
    // The bubble follows the selection directly: it is hidden as soon as the call returns, with no
    // wait.
    library.services.selection.cancel();
    EXPECT_FALSE(bubble->isVisible());

    results->setProperty("searchText", QStringLiteral("zebra crossing"));
    // The item can be found before the search has ended, so it exists all along and only its
    // visibility changes. That is why the wait is for isVisible.
    auto* empty = root->findChild<QQuickItem*>(QStringLiteral("search.empty"));
    ASSERT_TRUE(empty);
    ASSERT_TRUE(waitUntil([&] { return empty->isVisible(); }, 5000));
    EXPECT_FALSE(list->isVisible());
    appearance.set(DesktopAppearance{false});
    keepShot(harness.render(root, QSize(600, 520)), QStringLiteral("search-empty-light.png"));
    // Checked last, so it covers both appearances, the selection and the empty state.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The keyboard's way over the rows of "cafe" in two columns:
//   0 Work (1)   1 [Café order]   2 Travel (6)   3 [Lisbon, Café 0]   4 [Café 1, Café 2]
//   5 [Café 3, Café 4]
TEST(SearchResultsModel, ArrowKeysMoveOverTheCardsPastTheFolderHeaders)
{
    Library library;
    SearchResultsModel model;
    ASSERT_TRUE(searchedFor(model, library, QStringLiteral("cafe"), 2));
    ASSERT_EQ(model.rowCount(), 6);

    // A place is a point with the column as x and the model's row as y. This one stands for no
    // place.
    const QPoint none(-1, -1);
    // Row 0 is the header of Work, so the first card is in row 1.
    EXPECT_EQ(model.firstCard(), QPoint(0, 1));
    // Left and Right run through the cards as one line across rows and folders; Up and Down go to
    // the nearest row of cards and skip headers. From (1, 3) Up finds a row with one card and
    // settles for column 0. At either end, from a place that holds no card, or with another key,
    // the answer is none.
    const struct {
        QPoint from;
        int key;
        QPoint to;
    } cases[] = {
        {{0, 1}, Qt::Key_Right, {0, 3}}, // on past the next folder's header
        {{0, 1}, Qt::Key_Down, {0, 3}},
        {{0, 1}, Qt::Key_Left, none},
        {{0, 1}, Qt::Key_Up, none},
        {{1, 3}, Qt::Key_Up, {0, 1}}, // the row above is shorter
        {{0, 3}, Qt::Key_Left, {0, 1}},
        {{1, 3}, Qt::Key_Right, {0, 4}},
        {{0, 4}, Qt::Key_Left, {1, 3}},
        {{1, 4}, Qt::Key_Down, {1, 5}},
        {{1, 5}, Qt::Key_Down, none},
        {{1, 5}, Qt::Key_Right, none},
        {{0, 0}, Qt::Key_Down, none}, // a header is no place
        {{1, 1}, Qt::Key_Left, none},
        {{0, 3}, Qt::Key_Tab, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model.neighbour(c.from, c.key), c.to)
            << c.from.x() << "," << c.from.y() << " key " << c.key;
    }
    // A place that still holds a card is returned as it is. This keeps the keyboard's position
    // when the rows change, and falls back on the first card only if the place is gone.
    EXPECT_EQ(model.cardPlace({1, 4}), QPoint(1, 4));
    EXPECT_EQ(model.cardPlace({1, 1}), QPoint(0, 1)) << "gone: the first card";
    EXPECT_EQ(model.cardPlace(none), QPoint(0, 1));
    // Row 2 is a header, so there is no card to return and the variant is invalid.
    EXPECT_FALSE(model.cardAt({0, 2}).isValid());
    EXPECT_EQ(model.cardAt({0, 3}).toUuid(),
              model.groups()[1].cardIDs[0]) << "Lisbon, the first card of Travel";

    model.setSearchText(QStringLiteral("zebra crossing"));
    // Both are needed: the model isn't busy before the new search starts either, and then it still
    // has the old rows.
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy() && model.isEmpty(); }));
    // With no cards at all there is nothing to fall back on, so a place that was good before gives
    // none as well.
    EXPECT_EQ(model.firstCard(), none);
    EXPECT_EQ(model.cardPlace({0, 1}), none);
}
