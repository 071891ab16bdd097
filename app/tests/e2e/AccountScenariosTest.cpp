#include "SignInSteps.h"
#include "WalkSteps.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;

// A backend that no longer supports this build takes the main window to the forced-update
// screen as soon as the window comes to the front, and the menu's commands with it.
TEST(Account, ARequiredUpdateTakesTheMainWindowAndItsCommands)
{
    SignInUser signIn;
    Session& user = signIn.user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("main menu commands on")))
        << app.log().join('\n').toStdString();
    EXPECT_EQ(app.count(QStringLiteral("update required")), 0);

    signIn.backend.setMinSupportBuild(QStringLiteral("ios"), 2);
    // A second start brings the window to the front, which asks the backend again.
    user.runToEnd({});
    EXPECT_TRUE(app.waitForLog(QStringLiteral("update required: this build is no longer supported")))
        << app.log().join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog(QStringLiteral("main menu commands off")))
        << app.log().join('\n').toStdString();
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!shots.isEmpty())
        user.screenshot().save(shots + QStringLiteral("/forced-update.png"));
}

// A build without the identity service's options (no account, no sync) still asks the
// backend whether it is supported, and is told.
TEST(Account, ARequiredUpdateReachesABuildWithoutAnAccountService)
{
    pinora::testing::FakeBackend backend;
    backend.start();
    backend.setMinSupportBuild(QStringLiteral("ios"), 2);
    Session user;
    user.environment().insert(QStringLiteral("PINORA_BACKEND_URL"), backend.baseURL().toString());
    user.environment().remove(QStringLiteral("PINORA_IDENTITY_OPTIONS"));
    auto& app = user.start();
    ASSERT_FALSE(user.waitForWindow().isEmpty()) << app.log().join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog(QStringLiteral("update required: this build is no longer supported")))
        << app.log().join('\n').toStdString();
}

// A sync asked for while signed out waits for the sign-in sheet; a card link meanwhile calls
// that sync off, and the sheet goes with it.
TEST(Account, ACardLinkClosesTheSignInSheetASyncWaitedFor)
{
    SignInUser signIn;
    Session& user = signIn.user;
    ASSERT_TRUE(user.startWindowManager());
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("account known: signed out")));
    const QString card = user.queryStore(QStringLiteral(
        "SELECT id FROM ClipCard WHERE deletedAt IS NULL LIMIT 1")).value_or(QString());
    ASSERT_FALSE(card.isEmpty());
    // A strip at the window's left edge, beside the sheet: its shade darkens it.
    const QRect beside(0, 300, 8, 120);
    ASSERT_TRUE(settlesAt(user, window, beside));
    const QImage unshaded = placeAt(user, window, beside);

    ASSERT_TRUE(Session::waitUntil(
        [&] {
            user.typeKeys(window, {"ctrl+r"});
            return app.count(QStringLiteral("sign-in requested")) > 0;
        },
        15000));
    ASSERT_TRUE(Session::waitUntil([&] { return placeAt(user, window, beside) != unshaded; }, 10000))
        << "the sheet's shade never showed";

    const Session::Finished link = user.runToEnd({QStringLiteral("pinora://copy?id=") + card});
    EXPECT_EQ(link.exitCode, 0) << link.log.join('\n').toStdString();
    EXPECT_TRUE(app.waitForLog(QStringLiteral("card link: copied"))) << app.log().join('\n').toStdString();
    EXPECT_TRUE(Session::waitUntil([&] { return placeAt(user, window, beside) == unshaded; }, 10000))
        << "the sign-in sheet stayed over the window";
}

TEST(Account, SignInWithAppleThroughTheBrowserAndTheBus)
{
    SignInUser signIn;
    Session& user = signIn.user;
    auto& app = user.start();
    // Sync while signed out asks for sign-in; the sheet's first button is Apple's, and
    // the stand-in browser opens the callback in a second start, which hands it over the
    // bus to the running program.
    const SignedInHome home = startSignedIn(signIn, app);
    ASSERT_TRUE(home.failure.isEmpty()) << home.failure.toStdString() << "\n"
                                        << app.log().join('\n').toStdString();
    const QString window = home.window;
    EXPECT_TRUE(signIn.openedPage().startsWith(QStringLiteral("https://appleid.apple.com/")))
        << signIn.openedPage().toStdString();
    const auto requests = signIn.server.requests(QStringLiteral("/v1/accounts/signIn"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.first().body.contains(appleToken.toUtf8()));
    for (const QString& line : app.log())
        EXPECT_FALSE(line.contains(appleToken)) << line.toStdString();

    // Signed in, sync runs with the identity service's ID token as the bearer token.
    EXPECT_TRUE(Session::waitUntil([&] { return signIn.backendSawAnIDToken(); }, 20000))
        << app.log().join('\n').toStdString();

    // A second delivery of the same link finds no sign-in waiting.
    const QString state =
        QUrlQuery(QUrl(signIn.openedPage())).queryItemValue(QStringLiteral("state"));
    user.runToEnd(
        {QStringLiteral("pinora://auth/apple#state=%1&id_token=%2").arg(state, appleToken)});
    EXPECT_TRUE(app.waitForLog(QStringLiteral("apple sign-in callback dropped")));
    EXPECT_EQ(signIn.server.requests(QStringLiteral("/v1/accounts/signIn")).size(), 1);
}
