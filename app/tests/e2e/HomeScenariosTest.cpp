#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pinora::e2e;

TEST(Home, AFirstStartSeedsTheStarterFoldersAndShowsThem)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    // Recents, then the two starter folders.
    ASSERT_TRUE(chooseInFolderMenu(user, app, window, 2));
    EXPECT_TRUE(app.waitForLog("home shows folder 1 of 2, 6 cards"))
        << app.log().join('\n').toStdString();
    ASSERT_TRUE(chooseInFolderMenu(user, app, window, 3));
    EXPECT_TRUE(app.waitForLog("home shows folder 2 of 2, 0 cards"))
        << app.log().join('\n').toStdString();
}

// Folder names come from other devices too: one that reads as markup ("<img src=x>", which
// Qt 6.4 crashed laying out as rich text) is a name like any other, at every start.
TEST(Home, AStartWithAFolderNamedInMarkupShowsTheWindow)
{
    Session user;
    {
        auto& first = user.start();
        ASSERT_FALSE(startHome(user, first).isEmpty()) << first.log().join('\n').toStdString();
        ASSERT_TRUE(first.stop());
    }
    ASSERT_TRUE(user.queryStore(QStringLiteral("UPDATE Folder SET name = '<img src=\"x\"> & <b>b</b>' "
                                               "WHERE deletedAt IS NULL")));
    auto& app = user.start();
    EXPECT_FALSE(user.waitForWindow().isEmpty()) << app.log().join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog("home shows")) << app.log().join('\n').toStdString();
    EXPECT_TRUE(app.isRunning());
}

// The folder slots (Ctrl+Alt with a digit by default; Ctrl with a digit copies a card) show
// the scope at that place of the folder menu: Recents, then the two starter folders. The
// Folders menu stays closed throughout.
TEST(Home, TheFolderSlotKeysShowTheirFolders)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    struct Case {
        const char* keys;
        const char* shown;
    };
    for (const Case& c : {Case{"ctrl+alt+3", "home shows folder 2 of 2, 0 cards"},
                          Case{"ctrl+alt+1", "home shows the recents smart folder"},
                          Case{"ctrl+alt+2", "home shows folder 1 of 2, 6 cards"}}) {
        const int before = app.count(QString::fromLatin1(c.shown));
        user.typeKeys(window, {QString::fromLatin1(c.keys)});
        EXPECT_TRUE(Session::waitUntil(
            [&] { return app.count(QString::fromLatin1(c.shown)) > before; }, 15000))
            << c.keys << "\n"
            << app.log().join('\n').toStdString();
    }
}

TEST(Home, AFolderMadeInTheManagerAppearsInTheFolderMenu)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    // Recents, the two starter folders, then the manage entry.
    ASSERT_TRUE(chooseInFolderMenu(user, app, window, 4));
    ASSERT_TRUE(app.waitForLog("folder manager opened")) << app.log().join('\n').toStdString();
    // The add field has the keyboard when the sheet opens.
    user.typeKeys(window, {"T", "r", "i", "p", "s", "Return"});
    ASSERT_TRUE(app.waitForLog("folder added")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"Escape"});
    ASSERT_TRUE(app.waitForLog("folder manager closed")) << app.log().join('\n').toStdString();
    // The new folder is the third; choosing its row shows it.
    ASSERT_TRUE(chooseInFolderMenu(user, app, window, 4));
    EXPECT_TRUE(app.waitForLog("home shows folder 3 of 3, 0 cards"))
        << app.log().join('\n').toStdString();
}

TEST(Home, CtrlVAddsTheCopiedTextToTheFolderShown)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    ASSERT_TRUE(chooseInFolderMenu(user, app, window, 3));
    ASSERT_TRUE(app.waitForLog("home shows folder 2 of 2, 0 cards"));

    copyText(QStringLiteral("a line copied elsewhere"));
    user.typeKeys(window, {"ctrl+v"});
    EXPECT_TRUE(app.waitForLog("clipboard captured: 1 added"))
        << app.log().join('\n').toStdString();
    // Back and forth: the folder now holds the card.
    chooseInFolderMenu(user, app, window, 2);
    ASSERT_TRUE(app.waitForLog("home shows folder 1 of 2, 6 cards"));
    chooseInFolderMenu(user, app, window, 3);
    EXPECT_TRUE(app.waitForLog("home shows folder 2 of 2, 1 cards"))
        << app.log().join('\n').toStdString();
}

TEST(Home, CtrlFOpensTheSearchTypingFiltersAndEscapeClosesIt)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

    user.typeKeys(window, {"ctrl+f"});
    ASSERT_TRUE(app.waitForLog("search opened")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"c", "o", "p", "y"});
    EXPECT_TRUE(app.waitForLog("search shows 2 cards")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"q", "q"});
    EXPECT_TRUE(app.waitForLog("search shows 0 cards")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"Escape"});
    EXPECT_TRUE(app.waitForLog("search closed")) << app.log().join('\n').toStdString();
}

TEST(Home, ACardLinkFromAnotherProcessCopiesThatCard)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    // The seeded cards' ids are kept in the app-group preferences.
    QFile preferences(
        user.dataHome() +
        QStringLiteral("/group.com.brackwell.Pinora/group.com.brackwell.Pinora.json"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(preferences.readAll());
    const QRegularExpression firstID(
        QStringLiteral("starterCardIDs[^\\]]*?([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                       "[0-9A-F]{12})"));
    const QRegularExpressionMatch match = firstID.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    copyText(QStringLiteral("before the link"));

    const Session::Finished second =
        user.runToEnd({QStringLiteral("pinora://copy?id=") + match.captured(1)});
    EXPECT_EQ(second.exitCode, 0) << second.log.join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog("card link: copied")) << app.log().join('\n').toStdString();
    const auto pasted =
        Session::run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                               QStringLiteral("clipboard")});
    ASSERT_TRUE(pasted);
    EXPECT_FALSE(pasted->isEmpty());
    EXPECT_NE(*pasted, QByteArray("before the link"));

    const Session::Finished unknown =
        user.runToEnd({QStringLiteral("pinora://copy?id=0F6E1B1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F")});
    EXPECT_EQ(unknown.exitCode, 0);
    EXPECT_TRUE(app.waitForLog("card link: no such card")) << app.log().join('\n').toStdString();
}

// Not a check: pictures of the home screen (a folder with cards, an empty folder, the
// search results) in light and dark, for a person to look at. Run with
// --gtest_also_run_disabled_tests and PINORA_E2E_SHOTS=<directory>.
TEST(Home, DISABLED_Screenshots)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    ASSERT_FALSE(dir.isEmpty());
    const auto settle = [] { Session::waitUntil([] { return false; }, 900); };
    for (bool dark : {false, true}) {
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        Session user;
        user.serveAppearance(dark);
        auto& app = user.start();
        const QString window = startHome(user, app);
        ASSERT_FALSE(window.isEmpty());
        chooseInFolderMenu(user, app, window, 2);
        ASSERT_TRUE(app.waitForLog("home shows folder 1 of 2"));
        settle();
        user.screenshot().save(dir + QStringLiteral("/home-folder-") + look + ".png");
        chooseInFolderMenu(user, app, window, 3);
        ASSERT_TRUE(app.waitForLog("home shows folder 2 of 2"));
        settle();
        user.screenshot().save(dir + QStringLiteral("/home-empty-") + look + ".png");
        user.typeKeys(window, {"ctrl+f", "p", "i", "n"});
        ASSERT_TRUE(app.waitForLog("search shows"));
        settle();
        user.screenshot().save(dir + QStringLiteral("/home-search-") + look + ".png");
    }
}

// Not a check: pictures of the window's File menu, a card's menu and the folder manager with
// a long folder name, in light and dark, for a person to look at. Run as the one above.
TEST(Home, DISABLED_MenuAndFolderManagerScreenshots)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    ASSERT_FALSE(dir.isEmpty());
    const auto settle = [] { Session::waitUntil([] { return false; }, 900); };
    for (bool dark : {false, true}) {
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        Session user;
        user.serveAppearance(dark);
        auto& app = user.start();
        const QString window = startHome(user, app);
        ASSERT_FALSE(window.isEmpty());
        chooseInFolderMenu(user, app, window, 2);
        ASSERT_TRUE(app.waitForLog("home shows folder 1 of 2"));
        settle();
        clickAt(user, window, QPoint(16, 12));
        settle();
        user.screenshot().save(dir + QStringLiteral("/menu-file-") + look + ".png");
        user.typeKeys(window, {"Escape"});
        settle();
        openFirstCardMenu(user, app, window);
        settle();
        user.screenshot().save(dir + QStringLiteral("/menu-card-") + look + ".png");
        // Edit, the second entry: the editor's sheet over the window, under its menu bar.
        user.typeKeys(window, {"Down", "Down", "Return"});
        settle();
        clickAt(user, window, QPoint(16, 12));
        settle();
        user.screenshot().save(dir + QStringLiteral("/editor-") + look + ".png");
        user.typeKeys(window, {"Escape"});
        settle();
        user.typeKeys(window, {"ctrl+shift+o"});
        ASSERT_TRUE(app.waitForLog("folder manager opened"));
        settle();
        Session::run(QStringLiteral("xdotool"),
                     {QStringLiteral("type"),
                      QStringLiteral("Signature migration project for the spring release of every team "
                                     "in the company")});
        user.typeKeys(window, {"Return"});
        settle();
        user.screenshot().save(dir + QStringLiteral("/folder-manager-") + look + ".png");
        user.typeKeys(window, {"Escape"});
        settle();
        chooseInFolderMenu(user, app, window, 4);
        settle();
        user.screenshot().save(dir + QStringLiteral("/home-long-folder-") + look + ".png");
        // The desktop turns the other way while the menus have been shown.
        user.changeAppearance(!dark);
        settle();
        clickAt(user, window, QPoint(16, 12));
        settle();
        user.screenshot().save(dir + QStringLiteral("/menu-file-turned-") + look + ".png");
        user.typeKeys(window, {"Escape"});
        settle();
        chooseInFolderMenu(user, app, window, 2);
        settle();
        openFirstCardMenu(user, app, window);
        settle();
        user.screenshot().save(dir + QStringLiteral("/menu-card-turned-") + look + ".png");
        user.typeKeys(window, {"Escape"});
        settle();
        clickAt(user, window, QPoint(user.windowSize(window).width() / 2, 46));
        settle();
        user.screenshot().save(dir + QStringLiteral("/folder-menu-long-") + look + ".png");
        user.typeKeys(window, {"Escape"});
    }
}
