#include "HomeScreen.h"

#include "CardSelection.h"
#include "DailyHintModel.h"
#include "DiskStore.h"
#include "FileChooser.h"
#include "HomeFixture.h"
#include "L10n.h"
#include "ManageFolders.h"
#include "ManualSyncFlow.h"
#include "QmlHarness.h"
#include "ScreenReader.h"
#include "SearchResultsModel.h"
#include "SortKeys.h"
#include "SyncStatusButtonModel.h"
#include "support/ViewWindow.h"

#include <QAccessible>
#include <QPointer>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardActionsPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The whole home screen in a window, over a library in memory.
class HomeWindowViewsTest : public ::testing::Test, public HomeFixture {
protected:
    void open() { open(services()); }
    void open(HomeEnvironment::Services services)
    {
        environment = std::make_unique<HomeEnvironment>(std::move(services));
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"),
                                                           environment.get());
        view = harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.HomeFeature
            HomeView { width: 900; height: 640; environment: testEnvironment }
        )"));
        ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
        window = std::make_unique<ViewWindow>(harness, item());
        screen = view->property("home").value<HomeScreen*>();
        ASSERT_TRUE(screen);
    }

    // The search reads the store through a connection of its own: a store in a file, with
    // a card for each text in its inbox.
    void openOnDisk(DiskStore& disk, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            auto card =
                ClipCard::make(QString(), QString::fromLatin1(text), ClipType::text, disk.inbox);
            card->setFolderID(disk.inbox->id());
            disk.context->insert(card);
        }
        ASSERT_TRUE(disk.context->save().ok());
        HomeEnvironment::Services onDisk{*disk.context, assets, pasteboard};
        onDisk.appGroupDefaults = &groupDefaults;
        open(onDisk);
    }

    QQuickItem* item() const { return qobject_cast<QQuickItem*>(view.get()); }
    QQuickItem* find(const char* name) const { return child(view.get(), name); }
    // Popups live in the window's overlay, outside the view's own tree.
    QQuickItem* findInWindow(const char* name) const
    {
        return child(window->window().contentItem(), name);
    }
    bool shows(const char* name) const
    {
        QQuickItem* found = find(name);
        return found && found->isVisible();
    }
    void click(const char* name)
    {
        QQuickItem* found = find(name);
        ASSERT_TRUE(found) << name;
        QMetaObject::invokeMethod(found, "clicked");
    }
    void expectNoWarnings() const
    {
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }

    // Opens the home screen over a store on disk in a window that has the keyboard, and
    // gives that window.
    template <typename Library> QQuickWindow* openForKeys(Library& library)
    {
        HomeEnvironment::Services onDisk{*library.disk.context, assets, pasteboard};
        onDisk.appGroupDefaults = &groupDefaults;
        open(onDisk);
        QQuickWindow& shown = window->window();
        shown.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        return &shown;
    }

    // Tabs round the window to the grid once it shows a second card: the grid, or null when
    // Tab never reached it.
    QQuickItem* tabToTheCards(QQuickWindow& shown)
    {
        if (!QTest::qWaitFor([&] { return find("card.item.1") != nullptr; }, 5000))
            return nullptr;
        QQuickItem* cards = find("cards.grid");
        for (int tabs = 0; cards && tabs < 20 && !cards->hasActiveFocus(); ++tabs)
            QTest::keyClick(&shown, Qt::Key_Tab);
        return cards && cards->hasActiveFocus() ? cards : nullptr;
    }

    QmlHarness harness;
    std::unique_ptr<HomeEnvironment> environment;
    std::unique_ptr<QObject> view;
    std::unique_ptr<ViewWindow> window;
    HomeScreen* screen = nullptr;
};

} // namespace

TEST_F(HomeWindowViewsTest, TheSelectionBarStandsInForTheAddControlsAndCopiesInPickOrder)
{
    auto inbox = addFolder("Inbox", 0);
    auto a = addCard(inbox, "alpha");
    auto b = addCard(inbox, "bravo");
    addCard(inbox, "charlie");
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("home.paste"); }, 5000));
    EXPECT_FALSE(shows("selection.copy"));
    EXPECT_FALSE(shows("selection.cancel")) << "no cancel outside selection mode";
    window->shoot(QStringLiteral("home-folder"));

    screen->selection()->toggle(b->id());
    screen->selection()->toggle(a->id());
    EXPECT_FALSE(shows("home.paste"));
    EXPECT_FALSE(shows("home.add"));
    ASSERT_TRUE(shows("selection.copy") && shows("selection.move") && shows("selection.cancel"));
    EXPECT_TRUE(find("selection.copy")->isEnabled());
    EXPECT_EQ(find("selection.copy")->property("text").toString(),
              l10n::tr(QStringLiteral("selection.copy.count %lld"), 2));
    window->shoot(QStringLiteral("home-selection"));

    click("selection.copy");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selection()->isActive(); }, 5000));
    EXPECT_EQ(pasteboard.plainText(), QStringLiteral("bravo\nalpha"));
    EXPECT_TRUE(shows("home.paste")) << "the add controls come back";
    expectNoWarnings();
}

// Ctrl+C in the window copies the picked cards, as the selection bar's Copy does.
TEST_F(HomeWindowViewsTest, CtrlCCopiesThePickedCardsInPickOrder)
{
    auto inbox = addFolder("Inbox", 0);
    auto a = addCard(inbox, "alpha");
    auto b = addCard(inbox, "bravo");
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("home.paste"); }, 5000));
    window->window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->window()));

    screen->selection()->toggle(b->id());
    screen->selection()->toggle(a->id());
    QTest::keyClick(&window->window(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selection()->isActive(); }, 5000));
    EXPECT_EQ(pasteboard.plainText(), QStringLiteral("bravo\nalpha"));
    expectNoWarnings();
}

// What the card shows after a copy is also said to screen readers.
TEST_F(HomeWindowViewsTest, ACopiedCardIsSpokenToScreenReaders)
{
    auto inbox = addFolder("Inbox", 0);
    addCard(inbox, "alpha");
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("cards.grid"); }, 5000));
    window->window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->window()));
    QSignalSpy spoken(ScreenReader::instance(), &ScreenReader::announcementRequested);

    QTest::keyClick(&window->window(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard.plainText() == QStringLiteral("alpha"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spoken.isEmpty(); }));
    EXPECT_FALSE(spoken.first().first().toString().isEmpty());
    expectNoWarnings();
}

// The grid hidden under the search results keeps no keys: Ctrl+1 must not put a card the
// user cannot see on the clipboard. Once the search ends, the key copies again.
TEST_F(HomeWindowViewsTest, CardShortcutsRestWhileSearchResultsCoverTheGrid)
{
    DiskStore disk;
    ASSERT_NO_FATAL_FAILURE(openOnDisk(disk, {"alpha one", "bravo"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("cards.grid"); }, 5000));
    window->window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->window()));

    screen->setSearchPresented(true);
    screen->setSearchText(QStringLiteral("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("search.results"); }, 5000));
    const qint64 before = pasteboard.changeCount();
    QTest::keyClick(&window->window(), Qt::Key_1, Qt::ControlModifier);

    screen->setSearchText(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("cards.grid"); }, 5000));
    QTest::keyClick(&window->window(), Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteboard.plainText().has_value(); }, 5000));
    // Copies land in the order the keys came: only the second key copied.
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    expectNoWarnings();
}

// The home screen hands its scroll memory to the grid, and forgets the place when another
// folder is shown.
TEST_F(HomeWindowViewsTest, TheGridGetsTheScrollMemoryWhichAnotherFolderForgets)
{
    auto inbox = addFolder("Inbox", 0);
    auto work = addFolder("Work", 1);
    auto a = addCard(inbox, "alpha");
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("cards.grid"); }, 5000));
    QObject* grid = find("home.grid")->property("item").value<QObject*>();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(screen->scrollMemory());
    EXPECT_EQ(grid->property("scrollMemory").value<QObject*>(), screen->scrollMemory());

    screen->scrollMemory()->setAnchor(
        ScrollAnchor{CardScope::folder(inbox->id()), a->id(), 0, 0.5});
    screen->selectScope(work->id().toString());
    EXPECT_FALSE(screen->scrollMemory()->anchor().has_value());
    expectNoWarnings();
}

namespace {

// The cards the grid held when the home said which folder it shows.
QPointer<QObject> gridWatched;
int gridCountWhenSaid = -1;
QtMessageHandler handlerBefore = nullptr;

void noteGridWhenSaid(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QStringLiteral("home shows folder 2 of 2")) && gridWatched)
        gridCountWhenSaid = gridWatched->property("count").toInt();
    if (handlerBefore)
        handlerBefore(type, context, message);
}

} // namespace

// Scenarios act on the cards once the home says which folder it shows: by then the grid
// holds that folder's cards, whether it read them at once (a store in memory) or on the
// pool (a store on disk).
TEST_F(HomeWindowViewsTest, TheFolderShownIsSaidOnceTheGridHoldsItsCards)
{
    for (const bool onDisk : {false, true}) {
        SCOPED_TRACE(onDisk ? "on disk" : "in memory");
        DiskStore disk;
        std::shared_ptr<Folder> work;
        if (onDisk) {
            work = Folder::make(QStringLiteral("Work"), 1);
            disk.context->insert(work);
            for (const char* text : {"one", "two", "three"}) {
                auto card =
                    ClipCard::make(QString(), QString::fromLatin1(text), ClipType::text, work);
                card->setFolderID(work->id());
                disk.context->insert(card);
            }
            ASSERT_NO_FATAL_FAILURE(openOnDisk(disk, {"alpha"}));
        } else {
            auto inbox = addFolder("Inbox", 0);
            work = addFolder("Work", 1);
            addCard(inbox, "alpha");
            for (const char* text : {"one", "two", "three"})
                addCard(work, QString::fromLatin1(text));
            open();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return shows("cards.grid"); }, 5000));
        QObject* cards = find("home.grid")->property("item").value<QObject*>();
        ASSERT_TRUE(cards);
        gridWatched = cards->property("controller").value<QObject*>();
        ASSERT_TRUE(gridWatched);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return gridWatched->property("count").toInt() == 1; }, 5000));
        gridCountWhenSaid = -1;
        handlerBefore = qInstallMessageHandler(noteGridWhenSaid);
        screen->selectScope(work->id().toString());
        const bool said = QTest::qWaitFor([&] { return gridCountWhenSaid >= 0; }, 5000);
        qInstallMessageHandler(handlerBefore);
        handlerBefore = nullptr;
        ASSERT_TRUE(said) << "the folder shown was never said";
        EXPECT_EQ(gridCountWhenSaid, 3);
        view.reset();
        window.reset();
        environment.reset();
    }
}

TEST_F(HomeWindowViewsTest, TheSelectionBarMovesThePicksAndItsCancelEndsPicking)
{
    auto inbox = addFolder("Inbox", 0);
    auto work = addFolder("Work & <b>Play</b>", 1);
    auto a = addCard(inbox, "alpha");
    open();

    screen->selection()->toggle(QUuid::createUuid());
    screen->selection()->cancel();
    screen->selection()->toggle(a->id());
    ASSERT_TRUE(shows("selection.move"));
    click("selection.move");
    QQuickItem* target = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (target = findInWindow("selection.move.folder.1")) != nullptr; }, 5000));
    EXPECT_EQ(target->property("text").toString(), QStringLiteral("Work && <b>Play</b>"));
    QMetaObject::invokeMethod(target, "triggered");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cardsIn(work) == 1; }, 5000));
    EXPECT_FALSE(screen->selection()->isActive());

    screen->selection()->toggle(a->id());
    ASSERT_TRUE(shows("selection.cancel"));
    click("selection.cancel");
    EXPECT_FALSE(screen->selection()->isActive());
    expectNoWarnings();
}

// The selection bar's move-to button shows that it opens a menu, as the add button does
// not; its cancel button is read by its title, its help text staying its tool tip.
TEST_F(HomeWindowViewsTest, TheSelectionBarSaysWhatItsButtonsDo)
{
    auto inbox = addFolder("Inbox", 0);
    auto a = addCard(inbox, "alpha");
    open();
    screen->selection()->toggle(a->id());
    ASSERT_TRUE(shows("selection.move"));
    const auto indicatorShows = [&](const char* button) {
        QQuickItem* indicator = child(find(button), "menuIndicator");
        return indicator && indicator->isVisible();
    };
    EXPECT_TRUE(indicatorShows("selection.move"));
    EXPECT_FALSE(indicatorShows("selection.cancel"));
    QQuickItem* cancel = find("selection.cancel");
    ASSERT_TRUE(cancel);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(cancel);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), l10n::text(QStringLiteral("common.cancel")));
    QAccessibleInterface* move = QAccessible::queryAccessibleInterface(find("selection.move"));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->text(QAccessible::Name),
              l10n::format(QStringLiteral("a11y.selection.move %lld"), {1}));
    screen->selection()->end();
    ASSERT_TRUE(shows("home.add"));
    EXPECT_FALSE(indicatorShows("home.add"));
    expectNoWarnings();
}

TEST_F(HomeWindowViewsTest, AFolderMadeInTheManagerJoinsTheFolderMenu)
{
    addFolder("Inbox", 0);
    open();
    click("home.folderMenu");
    QQuickItem* manage = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (manage = findInWindow("home.folderMenu.manage")) != nullptr; }, 5000));
    QMetaObject::invokeMethod(manage, "triggered");
    ASSERT_TRUE(screen->showManageFolders());
    ManageFolders* manager = screen->folderManager();
    ASSERT_TRUE(manager);
    QQuickItem* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sheet = findInWindow("manageFolders");
            return sheet && sheet->isVisible();
        },
        5000));
    EXPECT_FALSE(screen->isDropEnabled()) << "drops wait while the sheet is up";

    manager->setNewName(QStringLiteral("Travel"));
    manager->addFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->folders().size() == 2; }, 5000));
    QQuickItem* done = findInWindow("manageFolders.done");
    ASSERT_TRUE(done);
    QMetaObject::invokeMethod(done, "clicked");
    EXPECT_FALSE(screen->showManageFolders());
    EXPECT_EQ(screen->folderManager(), nullptr);

    click("home.folderMenu");
    QQuickItem* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (row = findInWindow("home.folderMenu.folder.1")) != nullptr; }, 5000));
    EXPECT_EQ(row->property("name").toString(), QStringLiteral("Travel"));
    QMetaObject::invokeMethod(row, "triggered");
    EXPECT_EQ(screen->currentFolderName(), QStringLiteral("Travel"));
    expectNoWarnings();
}

// The toolbar's menus lead each row with its symbol: the smart folders theirs, folders and
// move targets a filled folder, the manage entry a folder with a gear; the paste button
// shows the program's own paste picture.
TEST_F(HomeWindowViewsTest, TheToolbarMenusShowTheirRowsSymbolsAndPasteItsOwnPicture)
{
    groupDefaults.setString(QStringLiteral("hiddenSmartFolders"), QStringLiteral("images"));
    auto inbox = addFolder("Inbox", 0);
    addFolder("Work", 1);
    auto a = addCard(inbox, "alpha");
    open();
    const auto symbolOf = [&](const char* row) -> QString {
        QQuickItem* found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = findInWindow(row)) != nullptr; }, 5000))
            return QStringLiteral("(no row)");
        QQuickItem* symbol = child(found, "menuItemSymbol");
        if (!symbol || !symbol->isVisible() || !symbol->property("known").toBool())
            return QStringLiteral("(no symbol)");
        return symbol->property("name").toString();
    };

    click("home.folderMenu");
    EXPECT_EQ(symbolOf("home.folderMenu.smart.0"), QStringLiteral("clock"));
    EXPECT_EQ(symbolOf("home.folderMenu.folder.0"), QStringLiteral("folder.fill"));
    EXPECT_EQ(symbolOf("home.folderMenu.folder.1"), QStringLiteral("folder.fill"));
    EXPECT_EQ(symbolOf("home.folderMenu.manage"), QStringLiteral("folder.badge.gearshape"));
    QObject* menu = findInWindow("home.folderMenu.manage")->property("menu").value<QObject*>();
    ASSERT_TRUE(menu);
    QMetaObject::invokeMethod(menu, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));

    screen->selection()->toggle(a->id());
    ASSERT_TRUE(shows("selection.move"));
    click("selection.move");
    EXPECT_EQ(symbolOf("selection.move.folder.1"), QStringLiteral("folder.fill"));

    screen->selection()->end();
    ASSERT_TRUE(shows("home.paste"));
    bool drawsPastePicture = false;
    const std::function<void(QQuickItem*)> look = [&](QQuickItem* in) {
        for (QQuickItem* below : in->childItems()) {
            if (QString::fromLatin1(below->metaObject()->className()).startsWith("PasteToolbarIcon") &&
                below->isVisible() && below->width() == 17)
                drawsPastePicture = true;
            look(below);
        }
    };
    look(find("home.paste"));
    EXPECT_TRUE(drawsPastePicture);
    expectNoWarnings();
}

// The engine collecting at every allocation: a collection then falls between any two
// steps of a menu's rebuild, as one sometimes does in the running program.
struct CollectingAtEveryAllocation {
    CollectingAtEveryAllocation() { qputenv("QV4_MM_AGGRESSIVE_GC", "1"); }
    ~CollectingAtEveryAllocation() { qunsetenv("QV4_MM_AGGRESSIVE_GC"); }
};

// Constructed first, so the harness's engine is made collecting.
class HomeMenusCollectedViewsTest : CollectingAtEveryAllocation, public HomeWindowViewsTest {};

// The toolbar's menus make their rows each time they open. A row that the engine alone held
// was its garbage while the menu still showed it: a collection amid a rebuild left it in the
// menu already dead, the rebuild was handed it as null, and the menu lost its rows.
TEST_F(HomeMenusCollectedViewsTest, TheToolbarMenusKeepTheirRowsThroughCollections)
{
    auto inbox = addFolder("Inbox", 0);
    addFolder("Work", 1);
    auto a = addCard(inbox, "alpha");
    open();
    struct Case {
        const char* button;
        const char* row;
        const char* property;
        bool picking;
    };
    for (const Case& c : {Case{"home.folderMenu", "home.folderMenu.folder.1", "name", false},
                          Case{"selection.move", "selection.move.folder.1", "text", true}}) {
        SCOPED_TRACE(c.button);
        if (c.picking)
            screen->selection()->toggle(a->id());
        const auto rowNamed = [&] {
            QQuickItem* row = findInWindow(c.row);
            return row && row->property(c.property).toString() == QStringLiteral("Work");
        };
        for (int opening = 0; opening < 3; ++opening) {
            click(c.button);
            ASSERT_TRUE(QTest::qWaitFor(rowNamed, 5000)) << "opening " << opening;
            QObject* menu = findInWindow(c.row)->property("menu").value<QObject*>();
            ASSERT_TRUE(menu);
            harness.engine().collectGarbage();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(rowNamed()) << "the open menu keeps its rows";
            QMetaObject::invokeMethod(menu, "close");
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));
        }
        expectNoWarnings();
    }
}

TEST_F(HomeWindowViewsTest, WithoutAnAccountTheSyncButtonAsksForASignIn)
{
    addFolder("Inbox", 0);
    open();
    QQuickItem* button = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (button = find("home.sync")) != nullptr; }, 5000));
    auto* model = button->property("model").value<SyncStatusButtonModel*>();
    ASSERT_TRUE(model);
    EXPECT_EQ(screen->syncFlow()->buttonState(), ManualSyncFlow::ButtonState::SignIn);
    EXPECT_EQ(model->label(), l10n::text(QStringLiteral("a11y.sync.login")));
    EXPECT_EQ(model->badge(), SyncStatusButtonModel::Badge::None);

    QSignalSpy asked(screen, &HomeScreen::signInRequested);
    QSignalSpy windowAsked(environment.get(), &HomeEnvironment::signInRequested);
    model->click();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(windowAsked.count(), 1) << "the window shows its login sheet";
    EXPECT_TRUE(screen->signInSheetShown());
    EXPECT_FALSE(screen->isDropEnabled()) << "drops wait while the sign-in sheet is up";

    // The window's sheet closed without a sign-in: nothing syncs, the button stays as it was.
    environment->signInSheetClosed();
    EXPECT_FALSE(screen->signInSheetShown());
    EXPECT_FALSE(screen->syncFlow()->isAwaitingLogin());
    EXPECT_FALSE(screen->syncFlow()->resumesManualSyncAfterLogin());
    EXPECT_TRUE(screen->isDropEnabled());
    expectNoWarnings();
}

TEST_F(HomeWindowViewsTest, SearchShowsTheResultsViewAndClearingItTheGridAgain)
{
    DiskStore disk;
    ASSERT_NO_FATAL_FAILURE(openOnDisk(disk, {"alpha one", "bravo"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("cards.grid"); }, 5000));
    QObject* grid = find("home.grid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->property("item").value<QObject*>()->property("hint").toString(),
              screen->hints()->hintRawValue())
        << "the tip of the day reaches the grid";

    screen->setSearchPresented(true);
    screen->setSearchText(QStringLiteral("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("search.results"); }, 5000));
    EXPECT_FALSE(shows("cards.grid"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("card.item.0.0") != nullptr; }, 5000));
    EXPECT_EQ(find("card.item.0.1"), nullptr) << "only the matching card";
    window->shoot(QStringLiteral("home-search"));

    screen->setSearchText(QStringLiteral("nowhere to be found"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("search.empty"); }, 5000));

    screen->setSearchText(QString());
    EXPECT_FALSE(shows("search.results"));
    EXPECT_TRUE(shows("cards.grid"));
    expectNoWarnings();
}

TEST_F(HomeWindowViewsTest, AFolderWithoutCardsShowsTheSleepingCat)
{
    addFolder("Inbox", 0);
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("cards.empty"); }, 5000));
    EXPECT_FALSE(shows("home.empty")) << "a folder is shown, only it is empty";
    window->shoot(QStringLiteral("home-empty"));
    expectNoWarnings();
}

namespace {

QColor paletteColor(QQuickItem* item, const char* role)
{
    auto* palette = qvariant_cast<QObject*>(item->property("palette"));
    return palette ? palette->property(role).value<QColor>() : QColor();
}

} // namespace

TEST_F(HomeWindowViewsTest, ControlsAndSheetsFollowTheThemeWhileShown)
{
    addFolder("Inbox", 0);
    open();
    window->setDark(false);
    screen->setSearchPresented(true);
    QQuickItem* field = find("home.searchField");
    ASSERT_TRUE(field);
    EXPECT_GT(paletteColor(field, "base").lightness(), 200);
    screen->setShowManageFolders(true);
    QQuickItem* done = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (done = findInWindow("manageFolders.done")) && done->isVisible(); }, 5000));
    QQuickItem* addField = findInWindow("manageFolders.addField");
    ASSERT_TRUE(addField);

    // The appearance turns dark while the sheet is up.
    window->setDark(true);
    EXPECT_LT(paletteColor(field, "base").lightness(), 80) << "the search field";
    EXPECT_GT(paletteColor(field, "text").lightness(), 200);
    for (const char* role : {"button", "dark", "window"})
        EXPECT_LT(paletteColor(done, role).lightness(), 100) << "the folder manager's " << role;
    EXPECT_GT(paletteColor(done, "buttonText").lightness(), 200);
    EXPECT_LT(paletteColor(addField, "base").lightness(), 80) << "the folder manager's fields";
    window->shoot(QStringLiteral("home-folder-manager"));

    QMetaObject::invokeMethod(done, "clicked");
    click("home.folderMenu");
    QQuickItem* manage = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (manage = findInWindow("home.folderMenu.manage")) != nullptr; }, 5000));
    window->setDark(true);
    EXPECT_LT(paletteColor(manage, "window").lightness(), 100) << "the folder menu";
    EXPECT_GT(paletteColor(manage, "windowText").lightness(), 200);
    expectNoWarnings();
}

// A card's menu follows the appearance wherever the grid is shown: shown in the light, it
// opens dark once the appearance turned, its entries too, and light again after.
TEST_F(HomeWindowViewsTest, TheCardMenuFollowsTheTheme)
{
    auto inbox = addFolder("Inbox", 0);
    addCard(inbox, "alpha");
    open();
    screen->selectScope(inbox->id().toString());
    window->setDark(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("card.item.0") != nullptr; }, 5000));
    QQuickItem* cell = find("card.item.0");
    QObject* menu = QmlHarness::madeOnDemand(view.get(), "card.menu.maker");
    ASSERT_TRUE(menu);
    const auto openMenu = [&] {
        QMetaObject::invokeMethod(menu, "openFor", Q_ARG(QVariant, QVariant::fromValue(cell)),
                                  Q_ARG(QVariant, cell->property("cardID")),
                                  Q_ARG(QVariant, QVariant(QPointF(-1, -1))));
        return QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000);
    };
    const auto closeMenu = [&] {
        QMetaObject::invokeMethod(menu, "close");
        return QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000);
    };
    // The menu's own face and its first entry, as the style draws them.
    const auto expectLook = [&](bool dark, const char* when) {
        auto* face = menu->property("background").value<QQuickItem*>();
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
        ASSERT_TRUE(face && entry) << when;
        for (QQuickItem* item : {face, entry}) {
            for (const char* role : {"window", "base"}) {
                const int lightness = paletteColor(item, role).lightness();
                EXPECT_TRUE(dark ? lightness < 100 : lightness > 200) << when << " " << role;
            }
            const int text = paletteColor(item, "windowText").lightness();
            EXPECT_TRUE(dark ? text > 200 : text < 100) << when;
        }
    };
    ASSERT_TRUE(openMenu());
    expectLook(false, "light");
    ASSERT_TRUE(closeMenu());
    window->setDark(true);
    ASSERT_TRUE(openMenu());
    expectLook(true, "opened after the change");
    window->shoot(QStringLiteral("home-card-menu"));
    ASSERT_TRUE(closeMenu());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->setDark(false);
    ASSERT_TRUE(openMenu());
    expectLook(false, "light again");
    ASSERT_TRUE(closeMenu());
    expectNoWarnings();
}

// Pasting what the folder already holds asks first; declining stores nothing.
TEST_F(HomeWindowViewsTest, PastingADuplicateAsksAndCancelStoresNothing)
{
    auto inbox = addFolder("Inbox", 0);
    addCard(inbox, "alpha");
    open();
    screen->selectScope(inbox->id().toString());
    PasteboardItem item;
    item.setData(QStringLiteral("public.utf8-plain-text"), QByteArrayLiteral("alpha"));
    pasteboard.setExternalItems({item});
    // The question is made when the paste first asks it.
    EXPECT_FALSE(view->findChild<QObject*>(QStringLiteral("paste.duplicate")));
    screen->paste();
    QObject* prompt = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            prompt = view->findChild<QObject*>(QStringLiteral("paste.duplicate"));
            return prompt && prompt->property("opened").toBool();
        },
        5000));
    EXPECT_GT(prompt->property("width").toReal(), 200);
    window->shoot(QStringLiteral("home-duplicate"));
    // The question follows the appearance while it is up, its buttons included.
    window->setDark(true);
    QQuickItem* cancel = findInWindow("paste.duplicate.cancel");
    ASSERT_TRUE(cancel);
    EXPECT_LT(paletteColor(cancel, "window").lightness(), 100);
    EXPECT_GT(paletteColor(cancel, "buttonText").lightness(), 200);

    QMetaObject::invokeMethod(cancel, "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->pasteFlow()->hasPrompt(); }, 5000));
    EXPECT_EQ(cardsIn(inbox), 1);
    expectNoWarnings();
}

namespace {

// Cards in the order they are added.
struct KeyboardHome {
    DiskStore disk;
    int added = 0;
    std::shared_ptr<ClipCard> add(const QString& text, ClipType type = ClipType::text,
                                  const QString& title = {})
    {
        auto card = ClipCard::make(title, text, type, disk.inbox);
        card->setFolderID(disk.inbox->id());
        card->setSortKey(SortKeys::pad(SortKeys::base + qint64(++added) * SortKeys::step));
        disk.context->insert(card);
        EXPECT_TRUE(disk.context->save().ok());
        return card;
    }
    QString textOf(const QVariant& cardID) const
    {
        const QUuid id = cardID.toUuid();
        for (const auto& card : disk.storedCards()) {
            if (card->id() == id)
                return card->content();
        }
        return {};
    }
};

// QTest types into widgets only; a window gets its characters one by one.
void typeInto(QWindow& window, const char* text)
{
    for (; *text; ++text)
        QTest::keyClick(&window, *text);
}

bool ringShown(QQuickItem* cell)
{
    QQuickItem* ring = cell ? child(cell, "card.focusRing") : nullptr;
    return ring && ring->isVisible();
}

} // namespace

// A keyboard alone gets around the home screen: Tab goes on from the toolbar to the cards,
// the arrow keys move the ring, Enter copies as a click does and the menu key opens the
// card's menu; in the search field Down and Enter lead into the results, which work alike,
// and Up from their first row goes back to the field.
TEST_F(HomeWindowViewsTest, TheKeyboardReachesAndUsesTheCardsAndTheSearchResults)
{
    KeyboardHome library;
    for (const char* text : {"alpha one", "bravo", "alpha two", "charlie"})
        library.add(QString::fromLatin1(text));
    QQuickWindow* shownWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(shownWindow = openForKeys(library));
    QQuickWindow& shown = *shownWindow;
    QQuickItem* cards = tabToTheCards(shown);
    ASSERT_TRUE(cards) << "Tab never reached the cards";
    EXPECT_TRUE(ringShown(find("card.item.0")));
    QTest::keyClick(&shown, Qt::Key_Right);
    QQuickItem* second = find("card.item.1");
    EXPECT_TRUE(ringShown(second));
    EXPECT_FALSE(ringShown(find("card.item.0")));
    window->shoot(QStringLiteral("home-keyboard-card"));
    QTest::keyClick(&shown, Qt::Key_Return);
    const QString secondText = library.textOf(second->property("cardID"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pasteboard.plainText() == secondText; }, 5000));

    QObject* menu = QmlHarness::madeOnDemand(view.get(), QStringLiteral("card.menu.maker"));
    ASSERT_TRUE(menu);
    QTest::keyClick(&shown, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000));
    QTest::keyClick(&shown, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, 5000));

    screen->setSearchPresented(true);
    QQuickItem* field = find("home.searchField");
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 5000));
    typeInto(shown, "alpha");
    QQuickItem* resultsView = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (resultsView = find("home.searchResults")); }, 5000));
    auto* found = resultsView->property("results").value<SearchResultsModel*>();
    ASSERT_TRUE(found);
    // The results of every shorter text typed on the way come and go first.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return found->query() == QLatin1String("alpha") && !found->isBusy() &&
                   found->rowCount() == 2 && find("card.item.0.1") != nullptr;
        },
        5000));
    QQuickItem* results = find("search.results");
    ASSERT_TRUE(results);

    const struct {
        Qt::Key key;
        const char* focused;
    } steps[] = {{Qt::Key_Down, "card.item.0.0"},
                 {Qt::Key_Right, "card.item.0.1"},
                 {Qt::Key_Left, "card.item.0.0"}};
    for (const auto& step : steps) {
        QTest::keyClick(&shown, step.key);
        EXPECT_TRUE(results->hasActiveFocus()) << step.focused;
        EXPECT_TRUE(ringShown(find(step.focused))) << step.focused;
    }
    window->shoot(QStringLiteral("home-keyboard-result"));
    QTest::keyClick(&shown, Qt::Key_Enter, Qt::KeypadModifier);
    const QString resultText = library.textOf(find("card.item.0.0")->property("cardID"));
    EXPECT_NE(resultText, secondText) << "the copy must show";
    EXPECT_TRUE(QTest::qWaitFor([&] { return pasteboard.plainText() == resultText; }, 5000));
    QTest::keyClick(&shown, Qt::Key_Up);
    EXPECT_TRUE(field->hasActiveFocus()) << "Up from the first row goes back to the field";
    QTest::keyClick(&shown, Qt::Key_Return);
    EXPECT_TRUE(results->hasActiveFocus()) << "Enter in the field leads into the results";
    EXPECT_TRUE(ringShown(find("card.item.0.0")));
    expectNoWarnings();
}

// Letters typed right after Ctrl+F land in the search field, also when they were waiting
// behind the shortcut before the window turned to them: none goes to the cards that had the
// keyboard.
TEST_F(HomeWindowViewsTest, LettersTypedRightAfterCtrlFGoIntoTheSearchField)
{
    KeyboardHome library;
    library.add(QStringLiteral("alpha"));
    library.add(QStringLiteral("bravo"));
    QQuickWindow* shownWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(shownWindow = openForKeys(library));
    QQuickWindow& shown = *shownWindow;
    ASSERT_TRUE(tabToTheCards(shown)) << "Tab never reached the cards";

    // As a busy window gets keys that waited for it: one after the other, with no turn of
    // the event loop between them (QTest's clicks turn it after each key).
    const auto deliver = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        qt_handleKeyEvent(&shown, QEvent::KeyPress, key, modifiers, text);
        qt_handleKeyEvent(&shown, QEvent::KeyRelease, key, modifiers, text);
    };
    deliver(Qt::Key_F, Qt::ControlModifier, QString());
    for (const QChar letter : QStringLiteral("brav"))
        deliver(Qt::Key(Qt::Key_A + (letter.unicode() - u'a')), Qt::NoModifier, QString(letter));
    QQuickItem* field = find("home.searchField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("brav"));
    EXPECT_EQ(screen->searchText(), QStringLiteral("brav"));
    expectNoWarnings();
}

// The editor of a stored card takes the keyboard into its first field, the title, whatever
// the card holds; a rich-text card's content is not a field of its own.
TEST_F(HomeWindowViewsTest, TheEditorOfAStoredCardFocusesItsFirstField)
{
    KeyboardHome library;
    auto rich = library.add(QStringLiteral("<p>Some <b>bold</b> words</p>"), ClipType::richText,
                            QStringLiteral("Styled"));
    QQuickWindow* shownWindow = nullptr;
    ASSERT_NO_FATAL_FAILURE(shownWindow = openForKeys(library));
    QQuickWindow& shown = *shownWindow;
    screen->beginEditing(rich->id().toString(QUuid::WithoutBraces));
    QQuickItem* title = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (title = findInWindow("editor.titleField")) && title->isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return title->hasActiveFocus(); }, 5000));
    typeInto(shown, " now");
    EXPECT_TRUE(title->property("text").toString().contains(QStringLiteral("now")))
        << "typing went nowhere";
    expectNoWarnings();
}

// The folder manager works on a context of its own: a rename there must reach the window's
// header and the folder list the menus show at once, not after a restart.
TEST_F(HomeWindowViewsTest, ARenameInTheManagerReachesTheHeaderAndTheFolderMenus)
{
    addFolder("Inbox", 0);
    addFolder("Later", 1);
    open();
    screen->selectScope(screen->folders().first()->id().toString(QUuid::WithoutBraces));
    ASSERT_EQ(screen->currentFolderName(), QStringLiteral("Inbox"));
    screen->setShowManageFolders(true);
    ManageFolders* manager = screen->folderManager();
    ASSERT_TRUE(manager);

    manager->setDraft(0, QStringLiteral("Projects"));
    manager->commitDraft(0);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return screen->currentFolderName() == QStringLiteral("Projects"); }, 5000))
        << screen->currentFolderName().toStdString();
    const auto menuNames = [&] {
        QStringList names;
        for (const QVariant& entry : screen->property("folderMenu").toList())
            names.append(entry.toMap().value(QStringLiteral("name")).toString());
        return names;
    };
    EXPECT_TRUE(menuNames().contains(QStringLiteral("Projects")))
        << menuNames().join(',').toStdString();
    EXPECT_FALSE(menuNames().contains(QStringLiteral("Inbox")));
    expectNoWarnings();
}

// A folder name too long for its row in the manager reads from its start, cut at its end as
// the menus and the toolbar cut it; a rename shows the whole field again, and its end
// leaves it at its start.
TEST_F(HomeWindowViewsTest, TheFolderManagerShowsALongNameFromItsStart)
{
    const QString name = QStringLiteral(
        "Signature migration project for the spring release of every team in the company");
    addFolder(name, 0);
    open();
    screen->setShowManageFolders(true);
    QQuickItem* field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (field = findInWindow("manageFolders.folder.0.name")) && field->isVisible(); },
        5000));
    const auto firstLetterShows = [&] {
        QRectF first;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                                  Q_ARG(int, 0));
        return first.x() >= 0;
    };
    EXPECT_TRUE(firstLetterShows());
    QQuickItem* shown = findInWindow("manageFolders.folder.0.shownName");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->property("text").toString(), name);
    EXPECT_TRUE(shown->property("truncated").toBool()) << "cut at its end";
    EXPECT_LE(shown->mapRectToScene(shown->boundingRect()).right(),
              field->mapRectToScene(field->boundingRect()).right());
    window->shoot(QStringLiteral("home-folder-manager-long-name"));

    field->forceActiveFocus();
    EXPECT_FALSE(shown->isVisible()) << "a rename edits the field itself";
    QTest::keyClick(&window->window(), Qt::Key_End);
    QTest::keyClick(&window->window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasActiveFocus(); }, 5000));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(firstLetterShows());
    expectNoWarnings();
}

// Escape in a folder's name field ends the rename and puts the stored name back; only the
// next Escape closes the sheet. The name takes the folder's menu like the rest of its row,
// and the deletion question names the folder, as written.
TEST_F(HomeWindowViewsTest, TheFolderManagerEndsARenameOnEscapeAndNamesTheFolderItDeletes)
{
    addFolder("<b>Tom</b> & Jerry", 0);
    addFolder("Later", 1);
    open();
    window->window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->window()));
    screen->setShowManageFolders(true);
    QQuickItem* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sheet = findInWindow("manageFolders")) && sheet->isVisible(); }, 5000));
    // The sheet gives the add field the keyboard once open; the rename starts after that.
    QQuickItem* addField = findInWindow("manageFolders.addField");
    ASSERT_TRUE(addField);
    ASSERT_TRUE(QTest::qWaitFor([&] { return addField->hasActiveFocus(); }, 5000));
    QQuickItem* name = findInWindow("manageFolders.folder.0.name");
    ASSERT_TRUE(name);
    name->forceActiveFocus();
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_Y, Qt::Key_Z})
        QTest::keyClick(&window->window(), key);
    EXPECT_TRUE(name->property("text").toString().endsWith("xyz"));
    QTest::keyClick(&window->window(), Qt::Key_Escape);
    EXPECT_TRUE(screen->showManageFolders()) << "the first Escape ends only the rename";
    EXPECT_FALSE(name->hasActiveFocus());
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("<b>Tom</b> & Jerry"));
    EXPECT_EQ(screen->folders().first()->name(), QStringLiteral("<b>Tom</b> & Jerry"));

    const QPointF onName = name->mapToScene(QPointF(name->width() / 2, name->height() / 2));
    QTest::mouseClick(&window->window(), Qt::RightButton, Qt::NoModifier, onName.toPoint());
    QQuickItem* remove = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            remove = findInWindow("manageFolders.folder.0.delete");
            return remove && remove->isVisible();
        },
        5000))
        << "a right click on the name opens the folder's menu";
    QMetaObject::invokeMethod(remove, "triggered");
    QQuickItem* title = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            title = findInWindow("manageFolders.deleteConfirmation.title");
            return title && title->isVisible();
        },
        5000));
    EXPECT_EQ(title->property("text").toString(),
              l10n::tr(QStringLiteral("folders.delete.confirm.named %@"),
                       QStringLiteral("<b>Tom</b> & Jerry")));
    EXPECT_EQ(title->property("textFormat").toInt(), int(Qt::PlainText));
    // The answers take the keyboard, which starts on Cancel: Return there keeps the folder.
    QQuickItem* cancel = findInWindow("manageFolders.deleteConfirmation.cancel");
    QQuickItem* confirm = findInWindow("manageFolders.deleteConfirmation.confirm");
    ASSERT_TRUE(cancel && confirm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->hasActiveFocus(); }, 5000));
    QTest::keyClick(&window->window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title->isVisible(); }, 5000));
    EXPECT_EQ(screen->folders().size(), 2);

    // Right moves to Delete, and Enter deletes the folder.
    QMetaObject::invokeMethod(remove, "triggered");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return title->isVisible() && cancel->hasActiveFocus(); }, 5000));
    QTest::keyClick(&window->window(), Qt::Key_Right);
    EXPECT_TRUE(confirm->hasActiveFocus());
    QTest::keyClick(&window->window(), Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title->isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->folders().size() == 1; }, 5000));

    sheet->forceActiveFocus();
    QTest::keyClick(&window->window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->showManageFolders(); }, 5000))
        << "Escape outside a rename closes the sheet";
    expectNoWarnings();
}

// "New Image Card" opens a file chooser, and never one that cannot load: a chooser whose
// Qt Quick dialog lacks a module says why in the window instead (Qt 6.4 crashes opening it).
TEST_F(HomeWindowViewsTest, TheImageChooserOpensOrSaysWhyItCannot)
{
    addFolder("Inbox", 0);
    open();
    // The chooser is made the first time it is asked for.
    EXPECT_FALSE(view->findChild<QObject*>("home.imagePicker"));
    screen->setShowImagePicker(true);
    auto* picker = view->findChild<QObject*>("home.imagePicker");
    ASSERT_TRUE(picker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->property("visible").toBool(); }, 5000));
    QMetaObject::invokeMethod(picker, "reject");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->showImagePicker(); }, 5000));
    expectNoWarnings();

    FileChooser* chooser = FileChooser::instance();
    chooser->probe(harness.engine(), {QStringLiteral("Pinora.NoSuchModule")});
    ASSERT_FALSE(chooser->canOpen());
    screen->setShowImagePicker(true);
    QObject* unavailable = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            unavailable = view->findChild<QObject*>("fileChooser.unavailable");
            return unavailable && unavailable->property("opened").toBool();
        },
        5000));
    EXPECT_FALSE(picker->property("visible").toBool());
    EXPECT_FALSE(screen->showImagePicker());
    chooser->probe(harness.engine());
    EXPECT_TRUE(chooser->canOpen());
    // The program's own log says what is missing; nothing else complained.
    const QStringList said = harness.warnings();
    EXPECT_EQ(said.size(), 2) << said.join('\n').toStdString();
    for (const QString& line : said)
        EXPECT_TRUE(line.contains(QStringLiteral("Pinora.NoSuchModule"))) << line.toStdString();
}

// A toast of a finished move comes where the mascot's hint bubble above the cards is not:
// their texts never lie on top of each other.
TEST_F(HomeWindowViewsTest, AToastLeavesTheHintBubbleClear)
{
    DiskStore disk;
    ASSERT_NO_FATAL_FAILURE(openOnDisk(disk, {"alpha one", "bravo"}));
    const auto bubble = [&]() -> QQuickItem* {
        for (QQuickItem* found : view->findChildren<QQuickItem*>()) {
            if (found->objectName().startsWith(QLatin1String("home.hint.")) && found->isVisible())
                return found;
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubble() != nullptr; }, 5000));
    screen->toast()->show(QStringLiteral("Moved to Work"));
    QQuickItem* toast = find("home.toast");
    ASSERT_TRUE(toast);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast->childItems().first()->opacity() == 1; }));
    const QRectF toastPlace = toast->mapRectToScene(toast->boundingRect());
    const QRectF bubblePlace = bubble()->mapRectToScene(bubble()->boundingRect());
    EXPECT_FALSE(toastPlace.intersects(bubblePlace));
    EXPECT_TRUE(item()->mapRectToScene(item()->boundingRect()).contains(toastPlace))
        << "the toast is in the window";
    window->shoot(QStringLiteral("home-toast"));
    expectNoWarnings();
}
