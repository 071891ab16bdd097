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
#include "SyncStatusButtonModel.h"
#include "support/ViewWindow.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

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
    // The search reads the store through a connection of its own: a store in a file.
    DiskStore disk;
    for (const char* text : {"alpha one", "bravo"}) {
        auto card =
            ClipCard::make(QString(), QString::fromLatin1(text), ClipType::text, disk.inbox);
        card->setFolderID(disk.inbox->id());
        disk.context->insert(card);
    }
    ASSERT_TRUE(disk.context->save().ok());
    HomeEnvironment::Services onDisk{*disk.context, assets, pasteboard};
    onDisk.appGroupDefaults = &groupDefaults;
    open(onDisk);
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
    screen->paste();
    auto* prompt = view->findChild<QObject*>(QStringLiteral("paste.duplicate"));
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt->property("opened").toBool(); }, 5000));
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
    QQuickItem* cancel = findInWindow("manageFolders.deleteConfirmation.cancel");
    ASSERT_TRUE(cancel);
    QMetaObject::invokeMethod(cancel, "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title->isVisible(); }, 5000));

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
    auto* picker = view->findChild<QObject*>("home.imagePicker");
    ASSERT_TRUE(picker);
    screen->setShowImagePicker(true);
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
