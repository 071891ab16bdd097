#include "SignInSteps.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;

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
