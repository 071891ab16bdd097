#include "HomeSteps.h"
#include "LibrarySteps.h"
#include "WalkSteps.h"
#include "PinoraE2e.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace pinora::e2e;

namespace {
const QString cardLink = QStringLiteral("pinora://copy?id=0F6E1B1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F");
} // namespace

TEST(Shell, MainWindowAppearsWithItsTitleAndSize)
{
    Session user;
    auto& app = user.start();
    const QString window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    EXPECT_EQ(user.windowTitle(window), "Pinora");
    EXPECT_EQ(user.windowSize(window), QSize(896, 700));
    EXPECT_TRUE(app.isRunning());
    EXPECT_EQ(app.count("store open failed"), 0);
}

TEST(Shell, ASecondStartRaisesTheFirstAndEnds)
{
    Session user;
    auto& app = user.start();
    const QString window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty());
    user.hideWindow(window);
    ASSERT_TRUE(user.waitForWindowHidden());

    const Session::Finished second = user.runToEnd({});
    EXPECT_EQ(second.exitCode, 0) << second.log.join('\n').toStdString();
    EXPECT_FALSE(user.waitForWindow().isEmpty()) << "the first window did not come back";
    EXPECT_TRUE(app.isRunning());
}

TEST(Shell, ALinkHandedToASecondStartReachesTheFirst)
{
    Session user;
    auto& app = user.start();
    ASSERT_FALSE(user.waitForWindow().isEmpty());

    const Session::Finished second = user.runToEnd({cardLink});
    EXPECT_EQ(second.exitCode, 0) << second.log.join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog("incoming link queued (onOpenURL): pinora://copy"))
        << app.log().join('\n').toStdString();
    // Only scheme and host are ever logged.
    EXPECT_FALSE(app.log().join('\n').contains("0F6E1B1C"));
    EXPECT_FALSE(second.log.join('\n').contains("0F6E1B1C"));
}

// A directory where the store file belongs stops SQLite for root as for anyone.
TEST(Shell, AnUnopenableStoreShowsItsScreenAndARetryOpensItOnceTheCauseIsGone)
{
    Session user;
    ASSERT_TRUE(QDir().mkpath(user.storePath()));
    auto& app = user.start();
    const QString window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(app.waitForLog("store open failed (launch)"));
    EXPECT_TRUE(app.waitForLog("non-fatal error (clip_store.open)"));

    // The retry button has the first focus.
    user.typeKeys(window, {"Tab", "space"});
    EXPECT_TRUE(app.waitForLog("store open failed (user)")) << app.log().join('\n').toStdString();

    ASSERT_TRUE(QDir(user.storePath()).removeRecursively());
    user.typeKeys(window, {"space"});
    EXPECT_TRUE(app.waitForLog("store opened on retry (")) << app.log().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(user.storePath()).isFile());
    // The window takes on the whole program at once, without a restart: its content (a first
    // start's welcome here), the tray panel with its hot key, and the full menu bar.
    EXPECT_TRUE(app.waitForLog("onboarding shows page 1")) << app.log().join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog("menu bar ready")) << app.log().join('\n').toStdString();
    EXPECT_TRUE(openMainMenu(user, window, foldersMenu)) << "no Folders menu after the store opened";
}

// A store file emptied by a failed restore or a full disk is a lost library, not a new one:
// the program shows the store-unavailable screen and every image of its cards stays.
TEST(Shell, AnEmptyStoreFileBesideTheImagesOfALibraryKeepsEveryImage)
{
    Session user;
    const QStringList images = pinora::e2e::writeLibraryImages(user, 2);
    ASSERT_NO_FATAL_FAILURE(pinora::e2e::emptyTheStore(user));
    auto& app = user.start();
    const QString window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(app.waitForLog("store open failed (launch) [clip_store:1"))
        << app.log().join('\n').toStdString();
    // A retry finds the same and the program keeps running over an untouched library.
    user.typeKeys(window, {"Tab", "space"});
    EXPECT_TRUE(app.waitForLog("store open failed (user) [clip_store:1"))
        << app.log().join('\n').toStdString();
    // The screen and its reset confirmation lay themselves out without a loop.
    for (const QString& line : app.log())
        EXPECT_FALSE(line.contains(QStringLiteral("Binding loop"))) << line.toStdString();
    ASSERT_TRUE(app.stop());
    EXPECT_EQ(QFileInfo(user.storePath()).size(), 0);
    for (const QString& image : images)
        EXPECT_TRUE(QFileInfo::exists(image)) << image.toStdString();
}

// A store file deleted (with its companions) beside the images of its cards is a lost library
// too, not a first start: start after start the program shows the store-unavailable screen,
// makes no store, and every image stays.
TEST(Shell, ADeletedStoreFileKeepsEveryImageStartAfterStart)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    {
        // The library as the program made it, its images folder marked as the store's.
        auto& app = user.start();
        ASSERT_FALSE(user.waitForWindow().isEmpty()) << app.log().join('\n').toStdString();
        const QString marker = pinora::e2e::imagesPath(user) + QStringLiteral("/.library");
        ASSERT_TRUE(Session::waitUntil([&] { return QFileInfo::exists(marker); }, 15000))
            << app.log().join('\n').toStdString();
        ASSERT_TRUE(app.stop());
    }
    const QStringList images = pinora::e2e::writeLibraryImages(user, 3);
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(user.storePath() + suffix);

    ASSERT_NO_FATAL_FAILURE(pinora::e2e::startTwiceOverALostStore(
        user, QStringLiteral("clip_store:2"), QStringLiteral("unavailable-deleted-store")));
    EXPECT_FALSE(QFileInfo::exists(user.storePath())) << "a new library was made";
    for (const QString& image : images)
        EXPECT_TRUE(QFileInfo::exists(image)) << image.toStdString();
}

// The library's files are removed while Pinora runs. A paste makes no store in their place:
// what was pasted is kept and the window says the library went missing. The next starts do
// not open an empty library as the user's either: the images folder is still marked as the
// lost store's, so each shows the library as missing.
TEST(Shell, ALibraryDeletedWhilePinoraRunsIsNotReplacedByAnEmptyOne)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    {
        auto& app = user.start();
        const QString window = pinora::e2e::startHome(user, app);
        ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
        const QString marker = pinora::e2e::imagesPath(user) + QStringLiteral("/.library");
        ASSERT_TRUE(Session::waitUntil([&] { return QFileInfo::exists(marker); }, 15000))
            << app.log().join('\n').toStdString();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(user.storePath() + suffix);

        pinora::e2e::copyText(QStringLiteral("copied after the library went"));
        user.typeKeys(window, {"ctrl+v"});
        EXPECT_TRUE(app.waitForLog("clipboard kept 1 items: the library went missing"))
            << app.log().join('\n').toStdString();
        EXPECT_TRUE(app.waitForLog("clipboard captured: 0 added"))
            << app.log().join('\n').toStdString();
        pinora::e2e::keepShot(user, "library-missing-paste");
        EXPECT_FALSE(QFileInfo::exists(user.storePath())) << "a new store was made";
        ASSERT_TRUE(app.stop());
    }
    EXPECT_FALSE(QFileInfo::exists(user.storePath())) << "a new store was made";

    ASSERT_NO_FATAL_FAILURE(pinora::e2e::startTwiceOverALostStore(
        user, QStringLiteral("clip_store:2"), QStringLiteral("unavailable-missing-library")));
    EXPECT_FALSE(QFileInfo::exists(user.storePath())) << "a new library was made";
}

TEST(Shell, WithoutASessionBusItRunsAloneAndSaysSoOnce)
{
    Session user;
    // Removing the address is not enough: with a display, the bus library would start a
    // bus of its own for the program.
    user.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                              QStringLiteral("disabled:"));
    auto& app = user.start();
    ASSERT_FALSE(user.waitForWindow().isEmpty());
    EXPECT_TRUE(app.waitForLog("no session bus")) << app.log().join('\n').toStdString();
    EXPECT_EQ(app.count("running as the only instance"), 1);
}

// A test host still opens its store but has no URL handler and reaches nothing outside.
TEST(Shell, ATestHostOpensItsStoreButHandlesNoLinks)
{
    Session user;
    user.environment().insert(QStringLiteral("PINORA_TEST_HOST"), QString());
    auto& app = user.start();
    ASSERT_FALSE(user.waitForWindow().isEmpty());
    EXPECT_TRUE(Session::waitUntil([&] { return QFileInfo(user.storePath()).isFile(); }, 15000));

    const Session::Finished second = user.runToEnd({cardLink});
    EXPECT_EQ(second.exitCode, 0);
    // The handover is answered; give the primary a turn to show it did nothing with it.
    user.runToEnd({});
    EXPECT_EQ(app.count("incoming link"), 0) << app.log().join('\n').toStdString();
}

// Not a check: pictures of the main window and the store-unavailable screen in light and dark, for
// a person to look at. Run with --gtest_also_run_disabled_tests and PINORA_E2E_SHOTS=<directory>.
TEST(Shell, DISABLED_Screenshots)
{
    const QString dir = qEnvironmentVariable("PINORA_E2E_SHOTS");
    ASSERT_FALSE(dir.isEmpty());
    const auto settle = [] { Session::waitUntil([] { return false; }, 800); };
    for (bool dark : {false, true}) {
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            Session user;
            user.serveAppearance(dark);
            user.start();
            ASSERT_FALSE(user.waitForWindow().isEmpty());
            settle();
            settle();
            user.screenshot().save(dir + QStringLiteral("/main-") + look + ".png");
        }
        Session user;
        user.serveAppearance(dark);
        ASSERT_TRUE(QDir().mkpath(user.storePath()));
        auto& app = user.start();
        const QString window = user.waitForWindow();
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(app.waitForLog("store open failed (launch)"));
        settle();
        user.screenshot().save(dir + QStringLiteral("/unavailable-") + look + ".png");
        user.typeKeys(window, {"Tab", "space"});
        ASSERT_TRUE(app.waitForLog("store open failed (user)"));
        settle();
        user.screenshot().save(dir + QStringLiteral("/unavailable-retried-") + look + ".png");
        user.typeKeys(window, {"Tab", "space"});
        settle();
        user.screenshot().save(dir + QStringLiteral("/unavailable-confirm-") + look + ".png");

        // A library whose store file went missing: its images folder still bears its mark.
        ASSERT_TRUE(app.stop());
        Session lost;
        lost.serveAppearance(dark);
        ASSERT_TRUE(lost.startWindowManager());
        ASSERT_TRUE(QDir().mkpath(pinora::e2e::imagesPath(lost)));
        {
            QFile mark(pinora::e2e::imagesPath(lost) + QStringLiteral("/.library"));
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
            mark.write(QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
        }
        auto& lostApp = lost.start();
        const QString lostWindow = lost.waitForWindow();
        ASSERT_FALSE(lostWindow.isEmpty());
        ASSERT_TRUE(lostApp.waitForLog("store open failed (launch) [clip_store:2"));
        settle();
        lost.screenshot().save(dir + QStringLiteral("/missing-") + look + ".png");
        const QSize before = lost.windowSize(lostWindow);
        Session::run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), lostWindow,
                                                 QStringLiteral("100"), QStringLiteral("100")});
        Session::waitUntil([&] { return lost.windowSize(lostWindow) != before; }, 5000);
        settle();
        lost.screenshot().save(dir + QStringLiteral("/missing-smallest-") + look + ".png");
    }
}
