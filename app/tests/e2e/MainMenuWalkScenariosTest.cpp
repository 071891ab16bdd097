#include "HomeSteps.h"
#include "PinoraE2e.h"
#include "WalkSteps.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pinora::e2e;

// Every command of the main window's menus run once in the real program under a window
// manager, from its menu entry and, where it has one, from its shortcut; each checks what it
// did: the store, the clipboard, a window, what the window shows.

namespace {

// Where the menus' entries sit below the top of the window, in the desktop's font: rows 26
// points high, a divider 3 points more.
enum FileEntry {
    newTextCard = 39,
    newImageCard = 65,
    pasteClipboard = 94,
    openTrayPanel = 123,
    syncNow = 152,
    settings = 181,
    checkForUpdates = 207,
    closeWindow = 236,
    quit = 262,
};
enum FoldersEntry { previousFolder = 39, nextFolder = 65 };
constexpr int guides = 39;

QString newestCard(const Session& user)
{
    return storeValue(user, QStringLiteral("SELECT typeRawValue || ':' || content FROM ClipCard JOIN ClipCardBody USING (pk) "
                                           "WHERE deletedAt IS NULL ORDER BY createdAt DESC, pk "
                                           "DESC LIMIT 1;"));
}

int cardsHolding(const Session& user, const QString& content)
{
    return storeValue(user, QStringLiteral("SELECT count(*) FROM ClipCard JOIN ClipCardBody USING (pk) WHERE deletedAt IS NULL "
                                           "AND content = '%1';")
                                .arg(content))
        .toInt();
}

// A first start at home, under the window manager the walks run with.
class MainMenuWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &user.start();
        window = startHome(user, *app);
        ASSERT_FALSE(window.isEmpty()) << logOf(*app).toStdString();
        size = user.windowSize(window);
    }

    bool choose(QPoint title, int row) { return chooseInMainMenu(user, window, title, row); }

    // The editor, 640 by 520 in the middle of the window: Cancel at its top left, Save at
    // its top right.
    QPoint editorCancel() const { return {size.width() / 2 - 269, size.height() / 2 - 235}; }
    QPoint editorSave() const { return {size.width() / 2 + 267, size.height() / 2 - 235}; }

    // The folder button in the middle of the toolbar, which names the folder shown.
    QRect folderButton() const { return {size.width() / 2 - 150, 30, 300, 34}; }
    // The Folders menu below its title.
    QRect foldersMenuPlace() const { return {36, 28, 220, 240}; }

    Session user;
    Session::Program* app = nullptr;
    QString window;
    QSize size;
};

} // namespace

// New Text Card from the menu and from Ctrl+N, with the editor's Save and Cancel buttons;
// New Image Card's file dialog closed with Escape; Paste from Clipboard from the menu and
// from Ctrl+Shift+V; the tray panel; Sync Now from the menu and Ctrl+R while signed out;
// Settings, Help → Guides and Check for Updates; then Close Window and Quit from the menu.
TEST_F(MainMenuWalk, FileAndHelpMenus)
{
    const QString opened = QStringLiteral("editor opened");
    const QString closed = QStringLiteral("editor closed");
    const int cards = liveCards(user);

    // New Text Card: the content field has the keyboard; Save stores what was typed.
    ASSERT_TRUE(logsAfter(*app, opened, [&] { ASSERT_TRUE(choose(fileMenu, newTextCard)); }))
        << logOf(*app).toStdString();
    user.typeKeys(window, {"w", "a", "l", "k"});
    ASSERT_TRUE(logsAfter(*app, closed, [&] { clickAt(user, window, editorSave()); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(Session::waitUntil([&] { return newestCard(user) == "text:walk"; }, 15000))
        << newestCard(user).toStdString();
    EXPECT_EQ(liveCards(user), cards + 1);

    // Ctrl+N opens it too; Cancel leaves the store as it was.
    ASSERT_TRUE(logsAfter(*app, opened, [&] { user.typeKeys(window, {"ctrl+n"}); }))
        << logOf(*app).toStdString();
    user.typeKeys(window, {"g", "o", "n", "e"});
    ASSERT_TRUE(logsAfter(*app, closed, [&] { clickAt(user, window, editorCancel()); }))
        << logOf(*app).toStdString();
    EXPECT_EQ(liveCards(user), cards + 1);
    EXPECT_EQ(newestCard(user), "text:walk");

    // New Image Card opens Qt's file dialog in the middle of the window; Escape closes it
    // and adds nothing.
    const QPoint middle(size.width() / 2, size.height() / 2);
    ASSERT_TRUE(settlesAt(user, window, middle));
    ASSERT_TRUE(showsOtherAt(user, window, middle,
                             [&] { ASSERT_TRUE(choose(fileMenu, newImageCard)); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(app->waitForLog(QStringLiteral("a file dialog opens: Qt's own")));
    ASSERT_TRUE(settlesAt(user, window, middle));
    EXPECT_TRUE(showsOtherAt(user, window, middle, [&] { user.typeKeys(window, {"Escape"}); }));
    EXPECT_EQ(liveCards(user), cards + 1);

    // Paste from Clipboard, from the menu and from its key.
    const QString captured = QStringLiteral("clipboard captured: 1 added");
    ASSERT_TRUE(copyAndWait(QStringLiteral("pasted from the menu")));
    EXPECT_TRUE(logsAfter(*app, captured, [&] { ASSERT_TRUE(choose(fileMenu, pasteClipboard)); }))
        << logOf(*app).toStdString();
    EXPECT_EQ(cardsHolding(user, QStringLiteral("pasted from the menu")), 1);
    ASSERT_TRUE(copyAndWait(QStringLiteral("pasted with the key")));
    EXPECT_TRUE(logsAfter(*app, captured, [&] { user.typeKeys(window, {"ctrl+shift+v"}); }))
        << logOf(*app).toStdString();
    EXPECT_EQ(cardsHolding(user, QStringLiteral("pasted with the key")), 1);

    // Open Tray Panel shows the panel, which has the keyboard: Escape closes it.
    const QString panel = QStringLiteral("^Pinora Tray Panel$");
    ASSERT_TRUE(choose(fileMenu, openTrayPanel));
    const QStringList panels = user.waitForWindowsNamed(panel);
    ASSERT_EQ(panels.size(), 1) << logOf(*app).toStdString();
    ASSERT_TRUE(waitForFocus(panels.first()));
    Session::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitForNoWindowNamed(panel)) << logOf(*app).toStdString();

    // Sync Now while signed out asks to sign in, from the menu and from Ctrl+R; Escape
    // closes the sheet.
    const QString signIn = QStringLiteral("sign-in requested");
    EXPECT_TRUE(logsAfter(*app, signIn, [&] { ASSERT_TRUE(choose(fileMenu, syncNow)); }))
        << logOf(*app).toStdString();
    const auto closeSheet = [&] {
        ASSERT_TRUE(settlesAt(user, window, middle));
        EXPECT_TRUE(showsOtherAt(user, window, middle, [&] { user.typeKeys(window, {"Escape"}); }));
    };
    closeSheet();
    EXPECT_TRUE(logsAfter(*app, signIn, [&] { user.typeKeys(window, {"ctrl+r"}); }))
        << logOf(*app).toStdString();
    closeSheet();

    // Settings opens the settings window; Help's one entry shows the guides in it.
    const QString settingsWindow = QStringLiteral("^Settings$");
    ASSERT_TRUE(choose(fileMenu, settings));
    ASSERT_EQ(user.waitForWindowsNamed(settingsWindow).size(), 1) << logOf(*app).toStdString();
    // Closed as from its title bar: the window manager's Alt+F4.
    const auto closeSettings = [&] {
        for (const QString& id : windowsNamed(settingsWindow))
            user.typeKeys(id, {"alt+F4"});
        EXPECT_TRUE(waitForNoWindowNamed(settingsWindow));
        ASSERT_TRUE(app->isRunning()) << "closing the settings window keeps Pinora running";
        Session::run(QStringLiteral("xdotool"),
                     {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    };
    ASSERT_NO_FATAL_FAILURE(closeSettings());
    ASSERT_TRUE(choose(helpMenu, guides));
    ASSERT_EQ(user.waitForWindowsNamed(settingsWindow).size(), 1) << logOf(*app).toStdString();
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            const QStringList shown = app->log().filter(QStringLiteral("settings shows"));
            return !shown.isEmpty() && shown.last().endsWith(QLatin1String("guides"));
        },
        15000))
        << logOf(*app).toStdString();
    ASSERT_NO_FATAL_FAILURE(closeSettings());

    // Check for Updates says what it found in a window of its own (this machine reaches no
    // update server: that it could not check); Return closes it.
    const QString answer = QStringLiteral("^(Couldn't check for updates|Pinora is up to date|"
                                          "Pinora .* is available)$");
    ASSERT_TRUE(choose(fileMenu, checkForUpdates));
    const QStringList answers = user.waitForWindowsNamed(answer, 1, 30000);
    ASSERT_EQ(answers.size(), 1) << logOf(*app).toStdString();
    user.typeKeys(answers.first(), {"Return"});
    EXPECT_TRUE(waitForNoWindowNamed(answer));

    // Close Window hides the window and keeps Pinora running; a second start brings it
    // back, and Quit ends Pinora.
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    ASSERT_TRUE(choose(fileMenu, closeWindow));
    EXPECT_TRUE(user.waitForWindowHidden()) << logOf(*app).toStdString();
    EXPECT_TRUE(app->isRunning());
    EXPECT_EQ(user.runToEnd({}).exitCode, 0);
    window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(choose(fileMenu, quit));
    EXPECT_EQ(app->waitForExit(), 0) << logOf(*app).toStdString();
}

// Previous and Next Folder and the folders themselves from the Folders menu, each checked
// in what the toolbar names; Manage Folders from the menu and from Ctrl+Shift+O.
TEST_F(MainMenuWalk, FoldersMenu)
{
    const QString recents = QStringLiteral("home shows the recents smart folder");
    const QString first = QStringLiteral("home shows folder 1 of 2");
    const QString second = QStringLiteral("home shows folder 2 of 2");
    ASSERT_TRUE(app->waitForLog(recents)) << logOf(*app).toStdString();
    EXPECT_TRUE(readsAt(user, window, folderButton(), QStringLiteral("Recents")));

    EXPECT_TRUE(logsAfter(*app, first, [&] { ASSERT_TRUE(choose(foldersMenu, nextFolder)); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(readsAt(user, window, folderButton(), QStringLiteral("Favorites")));
    EXPECT_TRUE(logsAfter(*app, recents, [&] { ASSERT_TRUE(choose(foldersMenu, previousFolder)); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(readsAt(user, window, folderButton(), QStringLiteral("Recents")));
    // Recents, Favorites, AI Prompts.
    EXPECT_TRUE(logsAfter(*app, second, [&] { ASSERT_TRUE(choose(foldersMenu, scopeRow(2))); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(readsAt(user, window, folderButton(), QStringLiteral("Prompts")));
    EXPECT_TRUE(logsAfter(*app, first, [&] { ASSERT_TRUE(choose(foldersMenu, scopeRow(1))); }))
        << logOf(*app).toStdString();

    const QString manager = QStringLiteral("folder manager opened");
    const QString managerClosed = QStringLiteral("folder manager closed");
    EXPECT_TRUE(logsAfter(*app, manager, [&] { ASSERT_TRUE(choose(foldersMenu, manageRow(3))); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(logsAfter(*app, managerClosed, [&] { user.typeKeys(window, {"Escape"}); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(logsAfter(*app, manager, [&] { user.typeKeys(window, {"ctrl+shift+o"}); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(logsAfter(*app, managerClosed, [&] { user.typeKeys(window, {"Escape"}); }))
        << logOf(*app).toStdString();
}

// The folder manager's add, rename, reorder and delete, each checked in the store and in
// what the user sees: the Folders menu and the folder named in the toolbar.
TEST_F(MainMenuWalk, FolderManagerAddsRenamesReordersAndDeletes)
{
    ASSERT_EQ(folderNames(user), "Favorites|AI Prompts");
    // The sheet, 520 by 560 in the middle of the window: the folders in rows 44 points
    // high from 242 points down, the field that names a new folder and its Add button
    // below them, Done at the top right.
    const QPoint sheet(size.width() / 2 - 260, size.height() / 2 - 280);
    const auto row = [&](int index, int x = 150) { return sheet + QPoint(x, 242 + 44 * index); };
    const auto addButton = [&](int folders) { return sheet + QPoint(463, 363 + 44 * (folders - 2)); };
    const QPoint done = sheet + QPoint(467, 23);
    const QString opened = QStringLiteral("folder manager opened");
    const QString closed = QStringLiteral("folder manager closed");
    const auto openManager = [&] {
        ASSERT_TRUE(logsAfter(*app, opened, [&] { user.typeKeys(window, {"ctrl+shift+o"}); }))
            << logOf(*app).toStdString();
    };
    const auto closeManager = [&] {
        ASSERT_TRUE(logsAfter(*app, closed, [&] { clickAt(user, window, done); }))
            << logOf(*app).toStdString();
    };
    // Opens the Folders menu, reads it, and closes it again.
    const auto foldersMenuReads = [&](const QString& text, bool holds) {
        ASSERT_TRUE(openMainMenu(user, window, foldersMenu));
        EXPECT_TRUE(readsAt(user, window, foldersMenuPlace(), text, holds)) << text.toStdString();
        user.typeKeys(window, {"Escape"});
    };

    // Add: the name field has the keyboard when the sheet opens; the Add button adds.
    ASSERT_NO_FATAL_FAILURE(openManager());
    user.typeKeys(window, {"T", "r", "i", "p", "s"});
    EXPECT_TRUE(logsAfter(*app, QStringLiteral("folder added"),
                          [&] { clickAt(user, window, addButton(2)); }))
        << logOf(*app).toStdString();
    EXPECT_EQ(folderNames(user), "Favorites|AI Prompts|Trips");

    // Rename: a click in the first folder's name, the new name typed over it, Return.
    clickAt(user, window, row(0));
    user.typeKeys(window, {"ctrl+a", "R", "e", "c", "e", "i", "p", "t", "s", "Return"});
    EXPECT_TRUE(Session::waitUntil(
        [&] { return folderNames(user) == "Receipts|AI Prompts|Trips"; }, 15000))
        << folderNames(user).toStdString();

    // Reorder: the new folder dragged by its icon from the third row to the first.
    const QPoint origin = contentOrigin(window);
    dragOnScreen(origin + row(2, 25), origin + row(0, 25) + QPoint(0, -10));
    EXPECT_TRUE(Session::waitUntil(
        [&] { return folderNames(user) == "Trips|Receipts|AI Prompts"; }, 15000))
        << folderNames(user).toStdString();
    closeManager();

    // The menu and the toolbar show the new name, in the new order: Recents, then Trips,
    // Receipts and AI Prompts.
    foldersMenuReads(QStringLiteral("Receipts"), true);
    foldersMenuReads(QStringLiteral("Favorites"), false);
    EXPECT_TRUE(logsAfter(*app, QStringLiteral("home shows folder 2 of 3"),
                          [&] { ASSERT_TRUE(choose(foldersMenu, scopeRow(2))); }))
        << logOf(*app).toStdString();
    EXPECT_TRUE(readsAt(user, window, folderButton(), QStringLiteral("Receipts")));

    // Delete: the folder's menu on a right click, its one entry, and the question, answered
    // from the keyboard (Right moves from Cancel to Delete).
    openManager();
    ASSERT_TRUE(showsOtherAt(user, window, row(2, 25) + QPoint(30, 14),
                             [&] { clickAt(user, window, row(2, 25), 3); }));
    // The question, 400 wide in the middle of the sheet, covers the rows' right end.
    ASSERT_TRUE(showsOtherAt(user, window, QPoint(size.width() / 2 + 150, size.height() / 2),
                          [&] { user.typeKeys(window, {"Down", "Return"}); }))
        << logOf(*app).toStdString();
    user.typeKeys(window, {"Right", "Return"});
    EXPECT_TRUE(Session::waitUntil(
        [&] { return folderNames(user) == "Trips|Receipts"; }, 15000))
        << folderNames(user).toStdString();
    closeManager();
    foldersMenuReads(QStringLiteral("Prompts"), false);
}

// A menu closed with Escape while the pointer still rests on its title leaves the menu bar
// at rest, as a menu closed any other way does: the pointer passing over the next title
// opens nothing, and once it leaves the bar no title is lit. Closed with Escape or with a
// second click on its title, the keyboard is back where it was: typing searches on.
TEST_F(MainMenuWalk, EscapeOutOfAMenuLeavesTheBarAtRest)
{
    const QString searched = QStringLiteral("search shows");
    user.typeKeys(window, {"ctrl+f", "c", "o"});
    ASSERT_TRUE(app->waitForLog(QStringLiteral("search shows 3 cards"))) << logOf(*app).toStdString();
    // The three titles, and where the Folders menu's first entry opens below its title.
    const QRect titles(0, 0, 140, 22);
    const QPoint foldersEntry = foldersMenu + QPoint(30, 28);
    const QPoint fileEntry = fileMenu + QPoint(30, 28);
    const QPoint away(size.width() - 16, size.height() - 16);
    pointAt(window, away);
    ASSERT_TRUE(settlesAt(user, window, foldersEntry));
    ASSERT_TRUE(settlesAt(user, window, titles.topLeft()));
    const QImage atRest = placeAt(user, window, titles);
    const QImage belowFolders = placeAt(user, window, foldersEntry);

    // File opened with a click, closed with Escape; the pointer stays on its title.
    ASSERT_TRUE(openMainMenu(user, window, fileMenu));
    ASSERT_TRUE(showsOtherAt(user, window, fileEntry, [&] { user.typeKeys(window, {"Escape"}); }));
    ASSERT_TRUE(settlesAt(user, window, fileEntry));
    EXPECT_TRUE(logsAfter(*app, searched, [&] { user.typeKeys(window, {"p"}); }))
        << logOf(*app).toStdString();

    // Over Folders its title lights up as the pointer passes, and no menu opens.
    ASSERT_TRUE(showsOtherAt(user, window, foldersMenu, [&] { pointAt(window, foldersMenu); }));
    ASSERT_TRUE(settlesAt(user, window, foldersEntry));
    EXPECT_TRUE(placeAt(user, window, foldersEntry) == belowFolders)
        << "the pointer passing over Folders opened its menu";

    pointAt(window, away);
    EXPECT_TRUE(Session::waitUntil([&] { return placeAt(user, window, titles) == atRest; }, 10000))
        << "a title stays lit with the pointer away from the bar";
    EXPECT_TRUE(placeAt(user, window, foldersEntry) == belowFolders);

    // Folders opened and closed again with clicks on its title.
    ASSERT_TRUE(openMainMenu(user, window, foldersMenu));
    ASSERT_TRUE(showsOtherAt(user, window, foldersEntry,
                             [&] { clickAt(user, window, foldersMenu); }));
    ASSERT_TRUE(settlesAt(user, window, foldersEntry));
    EXPECT_TRUE(placeAt(user, window, foldersEntry) == belowFolders);
    user.typeKeys(window, {"y"});
    EXPECT_TRUE(app->waitForLog(QStringLiteral("search shows 2 cards"))) << logOf(*app).toStdString();
}

// Escape on a search result hands the keyboard back to the search field, where typing
// searches on and a second Escape ends the search.
TEST_F(MainMenuWalk, EscapeFromASearchResultLeadsBackToTheField)
{
    user.typeKeys(window, {"ctrl+f", "c", "o", "p", "y"});
    ASSERT_TRUE(app->waitForLog("search shows 2 cards")) << logOf(*app).toStdString();
    user.typeKeys(window, {"Down", "Escape", "q"});
    EXPECT_TRUE(app->waitForLog("search shows 0 cards")) << logOf(*app).toStdString();
    user.typeKeys(window, {"Escape"});
    EXPECT_TRUE(app->waitForLog("search closed")) << logOf(*app).toStdString();
}

// With the library unavailable and no tray to come back through, the window still has its
// File menu: Close Window and Quit from the menu, clicked as a user clicks them, and from
// their keys. Closing the window, from the menu, its key or the window manager, ends
// Pinora, since nothing would bring the window back.
TEST(StoreUnavailableWalk, TheWindowClosesAndQuitsWithoutATray)
{
    // The unavailable screen's File menu: Close Window, then Quit.
    constexpr int closeRow = 39;
    constexpr int quitRow = 65;
    struct Way {
        const char* what;
        std::function<void(Session&, const QString&)> act;
        const char* logged;
    };
    const Way ways[] = {
        {"Quit from the menu",
         [](Session& user, const QString& window) {
             ASSERT_TRUE(chooseInMainMenu(user, window, fileMenu, quitRow));
         },
         nullptr},
        {"Ctrl+Q", [](Session& user, const QString& window) { user.typeKeys(window, {"ctrl+q"}); },
         nullptr},
        {"Close Window from the menu",
         [](Session& user, const QString& window) {
             ASSERT_TRUE(chooseInMainMenu(user, window, fileMenu, closeRow));
         },
         "the last window closed with no tray and no library open: quitting"},
        {"Ctrl+W", [](Session& user, const QString& window) { user.typeKeys(window, {"ctrl+w"}); },
         "the last window closed with no tray and no library open: quitting"},
        {"the window manager's close",
         [](Session& user, const QString& window) { user.typeKeys(window, {"alt+F4"}); },
         "the last window closed with no tray and no library open: quitting"},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Session user;
        // A directory where the store file belongs: it cannot be opened.
        ASSERT_TRUE(QDir().mkpath(user.storePath()));
        auto& app = user.start();
        const QString window = user.waitForWindow();
        ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
        ASSERT_TRUE(app.waitForLog(QStringLiteral("store open failed (launch)")));
        ASSERT_TRUE(app.waitForLog(QStringLiteral("no system tray")));
        ASSERT_NO_FATAL_FAILURE(way.act(user, window));
        EXPECT_EQ(app.waitForExit(), 0) << logOf(app).toStdString();
        if (way.logged) {
            EXPECT_EQ(app.count(QString::fromLatin1(way.logged)), 1);
        }
    }
}
