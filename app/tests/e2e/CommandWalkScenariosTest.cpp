#include "HomeSteps.h"
#include "PinoraE2e.h"
#include "WalkSteps.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pinora::e2e;

// The program's commands run once each in the real program, under a window manager, as a
// user meets them; each checks what it did (the store, the clipboard, a file, the window).

namespace {

QString fail(Session::Program& app)
{
    return app.log().join('\n');
}

QString newestType(const Session& user)
{
    return storeValue(user, QStringLiteral("SELECT typeRawValue FROM ClipCard WHERE deletedAt IS "
                                           "NULL ORDER BY createdAt DESC, pk DESC LIMIT 1;"));
}

} // namespace

// File → New Image Card (Ctrl+Shift+N) opens Qt's file dialog, which imports the picture
// typed into it; then Close Window hides the window, a second start brings it back, and
// Quit ends Pinora.
TEST(CommandWalk, NewImageCardCloseWindowAndQuit)
{
    Session user;
    // In the dark, to look at the chooser as a user of a dark desktop sees it.
    user.serveAppearance(true);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = user.home() + QStringLiteral("/picture.png");
    ASSERT_TRUE(picture.save(path));
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << fail(app).toStdString();

    const int before = liveCards(user);
    user.typeKeys(window, {"ctrl+shift+n"});
    ASSERT_TRUE(app.waitForLog("a file dialog opens: Qt's own")) << fail(app).toStdString();
    ASSERT_TRUE(app.isRunning());
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!shots.isEmpty() && Session::waitUntil([&] { return !user.screenshot().isNull(); }, 5000))
        user.screenshot().save(shots + QStringLiteral("/image-chooser-dark.png"));
    // The dialog lists the home folder, where the picture is the only entry, already
    // current: Return opens it. The listing fills in after the dialog opens, and a Return
    // before it is there opens nothing.
    const QSize size = user.windowSize(window);
    ASSERT_TRUE(readsAt(user, window,
                        QRect(size.width() / 8, size.height() / 8, size.width() * 3 / 4,
                              size.height() * 3 / 4),
                        QStringLiteral("picture.png")))
        << fail(app).toStdString();
    user.typeKeys(window, {"Return"});
    EXPECT_TRUE(Session::waitUntil([&] { return liveCards(user) == before + 1; }, 15000))
        << fail(app).toStdString();
    EXPECT_EQ(newestType(user), QStringLiteral("image"));

    user.typeKeys(window, {"ctrl+w"});
    EXPECT_TRUE(user.waitForWindowHidden()) << fail(app).toStdString();
    EXPECT_TRUE(app.isRunning()) << "closing the window keeps Pinora running";
    const Session::Finished second = user.runToEnd({});
    EXPECT_EQ(second.exitCode, 0);
    const QString again = user.waitForWindow();
    ASSERT_FALSE(again.isEmpty());

    user.typeKeys(again, {"ctrl+q"});
    EXPECT_EQ(app.waitForExit(), 0) << fail(app).toStdString();
}

// Previous and Next Folder work from the keyboard as from the menu.
TEST(CommandWalk, FolderKeysSwitchFolders)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << fail(app).toStdString();
    // A first start shows Recents; next comes the first starter folder (the images smart
    // folder is hidden at first).
    const QString recents = QStringLiteral("home shows the recents smart folder");
    const QString folder = QStringLiteral("home shows folder 1 of 2");
    ASSERT_TRUE(app.waitForLog(recents)) << fail(app).toStdString();

    user.typeKeys(window, {"ctrl+shift+braceright"});
    EXPECT_TRUE(app.waitForLog(folder)) << fail(app).toStdString();
    const int before = app.count(recents);
    user.typeKeys(window, {"ctrl+shift+braceleft"});
    EXPECT_TRUE(Session::waitUntil([&] { return app.count(recents) > before; }, 15000))
        << fail(app).toStdString();
}

// The card menu's Delete asks in the window and deletes the card once confirmed.
TEST(CommandWalk, CardMenuDeleteAsksAndDeletes)
{
    Session user;
    auto& app = user.start();
    const QString window = startInEmptyFolder(user, app);
    ASSERT_FALSE(window.isEmpty()) << fail(app).toStdString();
    const int before = liveCards(user);
    offer("a card to delete", QStringLiteral("text/plain"));
    ASSERT_TRUE(pasteAndWait(user, app, window, 1)) << fail(app).toStdString();
    ASSERT_EQ(liveCards(user), before + 1);

    // A text card's menu: Select, Edit, Share, Move To, Copy To, then Delete (the dividers
    // take no step). The question, 360 points wide, opens over the middle of the window with
    // Delete left of Cancel at its lower edge.
    ASSERT_TRUE(openFirstCardMenu(user, app, window));
    const QSize size = user.windowSize(window);
    const QPoint middle(size.width() / 2, size.height() / 2);
    ASSERT_TRUE(changesAt(user, window, middle, [&] {
        user.typeKeys(window, {"Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    })) << fail(app).toStdString();
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!shots.isEmpty())
        user.screenshot().save(shots + QStringLiteral("/card-delete-question.png"));
    clickAt(user, window, middle + QPoint(48, 25));
    EXPECT_TRUE(Session::waitUntil([&] { return liveCards(user) == before; }, 15000))
        << fail(app).toStdString();
}
