#include "LibrarySteps.h"
#include "PinoraE2e.h"
#include "SignInSteps.h"
#include "WalkSteps.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;

namespace {

// Points of the settings window, whose content is 820 × 560 whatever it shows: the
// sidebar's rows, the account pane's rows and the tray panel's recorder in the shortcuts
// pane.
const QPoint accountRow(100, 60);
const QPoint shortcutsRow(100, 124);
const QPoint accountDetails(400, 64);
const QPoint signOutButton(277, 146);
const QPoint panelRecorder(711, 428);
// The destructive button of the sign-out confirmation, the first from the right.
const QPoint confirmSignOutButton(540, 243);

std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    const auto out = Session::run(program, arguments);
    return out ? std::optional<QString>(QString::fromUtf8(*out).trimmed()) : std::nullopt;
}

// The ids of the visible settings windows.
QStringList settingsWindows()
{
    return run("xdotool", {"search", "--onlyvisible", "--name", "^Settings$"})
        .value_or(QString())
        .split('\n', Qt::SkipEmptyParts);
}

QString waitForSettings()
{
    QString found;
    Session::waitUntil(
        [&] {
            const QStringList windows = settingsWindows();
            found = windows.size() == 1 ? windows.first() : QString();
            return !found.isEmpty();
        },
        15000);
    return found;
}

// Opens the settings window with Ctrl+, from the main window just after a sign-in: the id
// of the window, or empty. The sign-in sheet may still stand over the home screen; Escape
// closes it.
QString openSettingsAfterSignIn(Session& user, const QString& window)
{
    const bool opened = Session::waitUntil(
        [&] {
            user.typeKeys(window, {"Escape"});
            user.typeKeys(window, {"ctrl+comma"});
            return settingsWindows().size() == 1;
        },
        15000);
    return opened ? waitForSettings() : QString();
}

// A user at a desktop with a window manager, as Pinora's users are.
class SettingsWindow : public ::testing::Test {
protected:

    // Opens the Help menu of the main window's menu bar (File, Folders, Help) and chooses
    // its one item.
    static void chooseHelpItem(Session& user, const QString& window)
    {
        clickAt(user, window, {20, 12});
        run("xdotool", {"key", "Right", "Right", "Down", "Return"});
    }

    static void close(const QString& window)
    {
        run("xdotool", {"windowactivate", "--sync", window});
        run("xdotool", {"key", "alt+F4"});
    }

};

TEST_F(SettingsWindow, SigningOutFromTheAccountPaneLeavesTheNextStartSignedOut)
{
    // First of the scenarios: the session's keychain must be the one this user unlocked,
    // not one that a program before asked the bus for.
    SignInUser signIn;
    Session& user = signIn.user;
    ASSERT_TRUE(user.startWindowManager());
    auto* app = &user.start();
    const SignedInHome home = startSignedIn(signIn, *app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << app->log().join('\n').toStdString();

    const QString settings = openSettingsAfterSignIn(user, home.window);
    ASSERT_FALSE(settings.isEmpty()) << app->log().join('\n').toStdString();
    clickAt(user, settings, accountRow);
    ASSERT_TRUE(app->waitForLog("settings shows account"));
    clickAt(user, settings, accountDetails);
    clickAt(user, settings, signOutButton);
    // The confirmation names what leaves with the account.
    ASSERT_TRUE(app->waitForLog("settings asks to sign out")) << app->log().join('\n').toStdString();
    const QString before = user.queryStore("SELECT group_concat(quote(id)) FROM ClipCard").value_or(QString());
    ASSERT_FALSE(before.isEmpty()) << "the library holds cards before the sign-out";
    const int seeded = app->count("starter folders seeded");
    clickAt(user, settings, confirmSignOutButton);
    ASSERT_TRUE(app->waitForLog("account signed out", 20000)) << app->log().join('\n').toStdString();
    // The local cards went with the account; the emptied library starts over with the
    // starter folders, as at a first start.
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            return user.queryStore("SELECT count(*) FROM ClipCard WHERE id IN (" + before + ")") ==
                   "0";
        },
        20000));
    EXPECT_TRUE(Session::waitUntil([&] { return app->count("starter folders seeded") > seeded; },
                                   20000))
        << app->log().join('\n').toStdString();

    ASSERT_TRUE(app->stop());
    app = &user.start();
    EXPECT_TRUE(app->waitForLog("account known: signed out")) << app->log().join('\n').toStdString();
}

// The sign-out question is the account details' own: asked, then left for the guides, the
// details made again show no question that nobody asked.
TEST_F(SettingsWindow, TheSignOutQuestionDoesNotComeBackAfterAnotherPane)
{
    SignInUser signIn;
    Session& user = signIn.user;
    ASSERT_TRUE(user.startWindowManager());
    auto* app = &user.start();
    const SignedInHome home = startSignedIn(signIn, *app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << app->log().join('\n').toStdString();
    const QString settings = openSettingsAfterSignIn(user, home.window);
    ASSERT_FALSE(settings.isEmpty()) << app->log().join('\n').toStdString();
    const QRect whole(QPoint(0, 0), QSize(820, 560));
    const auto openDetails = [&] {
        clickAt(user, settings, accountRow);
        if (!app->waitForLog("settings shows account"))
            return false;
        clickAt(user, settings, accountDetails);
        return settlesAt(user, settings, whole);
    };
    ASSERT_TRUE(openDetails());
    const QImage details = placeAt(user, settings, whole);

    clickAt(user, settings, signOutButton);
    ASSERT_TRUE(app->waitForLog("settings asks to sign out")) << app->log().join('\n').toStdString();
    ASSERT_TRUE(Session::waitUntil([&] { return placeAt(user, settings, whole) != details; }, 10000))
        << "the question never showed";

    // Away to the guides, as Help → Guides takes the window, and back to the details.
    const int guidesShown = app->count("settings shows guides");
    chooseHelpItem(user, home.window);
    ASSERT_TRUE(logsAgain(*app, "settings shows guides", guidesShown)) << app->log().join('\n').toStdString();
    // The item brings the settings window to the front; a click before that would land on
    // the main window under it.
    ASSERT_TRUE(waitForFocus(settings));
    const int accountShown = app->count("settings shows account");
    clickAt(user, settings, accountRow);
    ASSERT_TRUE(logsAgain(*app, "settings shows account", accountShown));
    clickAt(user, settings, accountDetails);
    EXPECT_TRUE(Session::waitUntil([&] { return placeAt(user, settings, whole) == details; }, 10000))
        << "the details show something else than before the question: the question came back";
    EXPECT_EQ(app->count("settings asks to sign out"), 1);
    EXPECT_EQ(app->count("account signed out"), 0);

    // Asked again, it is there and signs out the account shown (which also leaves the
    // session's keychain without an account for the scenarios after this one).
    clickAt(user, settings, signOutButton);
    ASSERT_TRUE(logsAgain(*app, "settings asks to sign out", 1)) << app->log().join('\n').toStdString();
    clickAt(user, settings, confirmSignOutButton);
    EXPECT_TRUE(app->waitForLog("account signed out", 20000)) << app->log().join('\n').toStdString();
}

// The images folder beside the store holds what is left of a library whose store was
// replaced: its marker names that other store, so the orphan clean-up leaves it alone. A
// sign-out takes the account's cards and their image files, and those images stay.
TEST_F(SettingsWindow, SigningOutKeepsTheImagesOfALostLibraryBesideTheStore)
{
    SignInUser signIn;
    Session& user = signIn.user;
    ASSERT_TRUE(user.startWindowManager());
    // A first start makes the store, whose images folder it marks as its own.
    auto* app = &user.start();
    ASSERT_FALSE(startHome(user, *app).isEmpty()) << app->log().join('\n').toStdString();
    ASSERT_TRUE(app->stop());
    const QString marker = QDir(imagesPath(user)).filePath(QStringLiteral(".library"));
    ASSERT_TRUE(QFile::exists(marker));
    // The folder as another store left it: its marker and its cards' images.
    {
        QFile file(marker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8());
    }
    const QStringList lostImages = writeLibraryImages(user, 3);

    app = &user.start();
    const QString window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << app->log().join('\n').toStdString();
    ASSERT_TRUE(app->waitForLog("orphan image cleanup left " + imagesPath(user) +
                                    " as it is: the folder belongs to another store",
                                30000))
        << app->log().join('\n').toStdString();
    // An image the user pastes: a card of the library the account takes over on signing in,
    // its files in the same folder.
    ASSERT_TRUE(app->waitForLog("home shows")) << app->log().join('\n').toStdString();
    offer(pngOfText(QStringLiteral("ACCOUNT")), QStringLiteral("image/png"));
    ASSERT_TRUE(pasteAndWait(user, *app, window, 1)) << app->log().join('\n').toStdString();
    const QString card =
        user.queryStore("SELECT id FROM ClipCard WHERE typeRawValue = 'image'").value_or(QString());
    ASSERT_FALSE(card.isEmpty());
    const QString cardImage = QDir(imagesPath(user)).filePath(card + QStringLiteral("-orig.img"));
    ASSERT_TRUE(Session::waitUntil([&] { return QFile::exists(cardImage); }, 15000))
        << cardImage.toStdString();
    const QString signedIn = signInThroughApple(signIn, *app, window);
    ASSERT_TRUE(signedIn.isEmpty()) << signedIn.toStdString() << "\n"
                                    << app->log().join('\n').toStdString();

    const QString settings = openSettingsAfterSignIn(user, window);
    ASSERT_FALSE(settings.isEmpty()) << app->log().join('\n').toStdString();
    clickAt(user, settings, accountRow);
    ASSERT_TRUE(app->waitForLog("settings shows account"));
    clickAt(user, settings, accountDetails);
    clickAt(user, settings, signOutButton);
    ASSERT_TRUE(app->waitForLog("settings asks to sign out"))
        << app->log().join('\n').toStdString();
    const int seeded = app->count("starter folders seeded");
    clickAt(user, settings, confirmSignOutButton);
    ASSERT_TRUE(app->waitForLog("account signed out", 20000))
        << app->log().join('\n').toStdString();
    EXPECT_TRUE(Session::waitUntil(
        [&] {
            return user.queryStore("SELECT count(*) FROM ClipCard WHERE id = '" + card + "'") ==
                   "0";
        },
        20000));
    // The erase is over once the emptied library has its starter folders again.
    EXPECT_TRUE(
        Session::waitUntil([&] { return app->count("starter folders seeded") > seeded; }, 20000))
        << app->log().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(cardImage)) << "the erased card's image stayed";
    for (const QString& path : lostImages)
        EXPECT_TRUE(QFile::exists(path)) << "the lost library's " << path.toStdString() << " went";
}

TEST_F(SettingsWindow, CtrlCommaOpensItOnceAndTheHelpItemShowsTheGuides)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

    user.typeKeys(window, {"ctrl+comma"});
    const QString settings = waitForSettings();
    ASSERT_FALSE(settings.isEmpty()) << app.log().join('\n').toStdString();
    EXPECT_EQ(user.windowSize(settings), QSize(820, 560));
    EXPECT_TRUE(app.waitForLog("settings shows guides"));
    // Asked again, the one window comes to the front.
    user.typeKeys(window, {"ctrl+comma"});
    EXPECT_TRUE(Session::waitUntil([&] { return run("xdotool", {"getactivewindow"}) == settings; }, 15000));
    // A search by name walks every window and gives up when one goes away on the way, so
    // one look can find none: the count that matters is the one the windows settle on.
    EXPECT_TRUE(Session::waitUntil([] { return settingsWindows().size() == 1; }, 15000))
        << settingsWindows().join(',').toStdString();

    // Open on another pane: the Help item brings it back to the guides.
    clickAt(user, settings, accountRow);
    ASSERT_TRUE(app.waitForLog("settings shows account")) << app.log().join('\n').toStdString();
    const int guidesShown = app.count("settings shows guides");
    chooseHelpItem(user, window);
    EXPECT_TRUE(Session::waitUntil([&] { return app.count("settings shows guides") > guidesShown; }, 15000))
        << app.log().join('\n').toStdString();
    EXPECT_EQ(settingsWindows(), QStringList{settings});

    // Closed: the Help item opens it on the guides.
    close(settings);
    ASSERT_TRUE(Session::waitUntil([] { return settingsWindows().isEmpty(); }, 15000));
    const int shownBefore = app.count("settings shows guides");
    chooseHelpItem(user, window);
    EXPECT_FALSE(waitForSettings().isEmpty()) << app.log().join('\n').toStdString();
    EXPECT_TRUE(Session::waitUntil([&] { return app.count("settings shows guides") > shownBefore; }, 15000));
}

// Presses `keys` once; whether the program heard its hot key.
bool hotKeyHeard(Session::Program& app, const QStringList& keys)
{
    const int before = app.count("hot key pressed");
    run("xdotool", QStringList{"key"} + keys);
    return Session::waitUntil([&] { return app.count("hot key pressed") > before; }, 15000);
}

// The old hot key is pressed first: had it still been grabbed, it would have been heard
// before the new one.
void expectOnlyTheNewHotKey(Session::Program& app)
{
    const int before = app.count("hot key pressed");
    EXPECT_TRUE(hotKeyHeard(app, {"ctrl+alt+v", "ctrl+alt+k"})) << app.log().join('\n').toStdString();
    EXPECT_EQ(app.count("hot key pressed"), before + 1);
}

TEST_F(SettingsWindow, AHotKeyRecordedInTheShortcutsPaneOpensThePanelAlsoAfterARestart)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    auto* app = &user.start();
    const QString window = startHome(user, *app);
    ASSERT_FALSE(window.isEmpty()) << app->log().join('\n').toStdString();
    ASSERT_TRUE(app->waitForLog("menu bar ready"));

    user.typeKeys(window, {"ctrl+comma"});
    const QString settings = waitForSettings();
    ASSERT_FALSE(settings.isEmpty()) << app->log().join('\n').toStdString();
    clickAt(user, settings, shortcutsRow);
    ASSERT_TRUE(app->waitForLog("settings shows shortcuts"));
    clickAt(user, settings, panelRecorder);
    run("xdotool", {"key", "ctrl+alt+k"});

    expectOnlyTheNewHotKey(*app);

    ASSERT_TRUE(app->stop());
    app = &user.start();
    ASSERT_TRUE(app->waitForLog("menu bar ready")) << app->log().join('\n').toStdString();
    expectOnlyTheNewHotKey(*app);
}

// The sign-in button of the signed-out account pane, and the text of the account row once
// signed in (an account without an e-mail address).
const QPoint signInButton(270, 66);
const QRect accountRowText(225, 45, 400, 40);
// The record button of the "New Text Card" row of the shortcuts pane.
const QPoint newTextCardRecorder(711, 100);

// The settings window opens over the main window; signing in from it shows the account
// there as soon as the account store has it.
TEST_F(SettingsWindow, SigningInFromSettingsShowsTheAccountAtOnce)
{
    SignInUser signIn;
    Session& user = signIn.user;
    ASSERT_TRUE(user.startWindowManager());
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog("account known: signed out")) << app.log().join('\n').toStdString();

    user.typeKeys(window, {"ctrl+comma"});
    const QString settings = waitForSettings();
    ASSERT_FALSE(settings.isEmpty()) << app.log().join('\n').toStdString();
    const QPoint mainCentre = user.windowGeometry(window).center();
    const QPoint settingsCentre = user.windowGeometry(settings).center();
    EXPECT_LE((mainCentre - settingsCentre).manhattanLength(), 60)
        << "main window centre " << mainCentre.x() << "," << mainCentre.y() << ", settings "
        << settingsCentre.x() << "," << settingsCentre.y();

    clickAt(user, settings, accountRow);
    ASSERT_TRUE(app.waitForLog("settings shows account"));
    if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
        user.screenshot().save(dir + "/settings-account-signed-out.png");
    clickAt(user, settings, signInButton);
    // The sheet's first button is Sign in with Apple, whose browser answers at once.
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            user.typeKeys(settings, {"space"});
            return !signIn.openedPage().isEmpty();
        },
        15000))
        << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog("account signed in", 20000)) << app.log().join('\n').toStdString();
    EXPECT_TRUE(readsAt(user, settings, accountRowText, "Signed in"));
    if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
        user.screenshot().save(dir + "/settings-account-signed-in.png");
}

// Ctrl+Alt+V pressed while another row records is that row's conflict with the panel's
// hot key, not the panel; once the recording ends, it opens the panel again.
TEST_F(SettingsWindow, RecordingThePanelsHotKeyInAnotherRowNamesTheConflict)
{
    Session user;
    ASSERT_TRUE(user.startWindowManager());
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog("menu bar ready"));
    ASSERT_TRUE(app.waitForLog("global shortcut registered"));

    user.typeKeys(window, {"ctrl+comma"});
    const QString settings = waitForSettings();
    ASSERT_FALSE(settings.isEmpty()) << app.log().join('\n').toStdString();
    clickAt(user, settings, shortcutsRow);
    ASSERT_TRUE(app.waitForLog("settings shows shortcuts"));
    const int released = app.count("global shortcut unregistered");
    clickAt(user, settings, newTextCardRecorder);
    ASSERT_TRUE(Session::waitUntil(
        [&] { return app.count("global shortcut unregistered") > released; }, 15000))
        << app.log().join('\n').toStdString();

    const int registered = app.count("global shortcut registered");
    run("xdotool", {"key", "ctrl+alt+v"});
    ASSERT_TRUE(app.waitForLog("shortcut for newTextCard not taken: conflict with menuBarPanel"))
        << app.log().join('\n').toStdString();
    EXPECT_EQ(app.count("hot key pressed"), 0);
    EXPECT_TRUE(run("xdotool", {"search", "--onlyvisible", "--name", "^Pinora Tray Panel$"})
                    .value_or(QString())
                    .isEmpty());
    if (const QString dir = qEnvironmentVariable("PINORA_SHOT_DIR"); !dir.isEmpty())
        user.screenshot().save(dir + "/settings-recorder-conflict.png");

    // Escape ends the recording; the hot key is the panel's again.
    run("xdotool", {"key", "Escape"});
    ASSERT_TRUE(Session::waitUntil(
        [&] { return app.count("global shortcut registered") > registered; }, 15000))
        << app.log().join('\n').toStdString();
    run("xdotool", {"key", "ctrl+alt+v"});
    EXPECT_TRUE(app.waitForLog("hot key pressed")) << app.log().join('\n').toStdString();
}

} // namespace
