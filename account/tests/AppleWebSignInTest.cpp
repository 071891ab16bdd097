/*
 * Drives the Apple sign-in service through a whole attempt, with the test standing in for the
 * browser. A sign-in opens a URL, recorded in the fixture's list, and then waits; handleCallback
 * hands it a link and returns whether the waiting attempt took it. Only after that does awaiting
 * the task give the outcome, where an empty optional means signed in. Each test therefore starts
 * the task, delivers a link or ends the wait some other way, and awaits last.
 */
#include "AccountFixture.h"
#include "TestSupport.h"

#include <QCoreApplication>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Adds short checks on the outcome of a sign-in to the shared account fixture.
class AppleSignIn : public AccountFixture {
protected:
    // Starts a sign-in; it runs up to the browser and waits there.
    QCoro::Task<std::optional<SignInError>> begin() { return apple->signIn(); }

    bool isAuth(const std::optional<SignInError>& error, AuthError::Kind kind)
    {
        // Checked from left to right: the error is empty after a success, and auth() is empty for
        // an error of another sort.
        return error && error->auth() && error->auth()->kind == kind;
    }
    bool isCancellation(const std::optional<SignInError>& error)
    {
        return error && error->isCancellation();
    }
};

} // namespace

TEST_F(AppleSignIn, TheCallbackOfTheWaitingSignInSignsInExactlyOnce)
{
    // The task is kept, not awaited: it runs at once up to the browser, so the opened URL can be
    // checked on the next line. Awaiting it here would block the test from delivering the
    // callback.
    auto signingIn = begin();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(apple->isWaiting());
    const QUrlQuery query(opened.first());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("client_id")), QStringLiteral("com.example.web"));

    const QString answer = callback(QStringLiteral("id_token=apple-token"));
    EXPECT_TRUE(apple->handleCallback(answer));
    // The waiting ends as soon as the link is taken, before the outcome is awaited, so a second
    // link finds nothing even while the sign-in is finishing.
    EXPECT_FALSE(apple->isWaiting());
    EXPECT_EQ(await(std::move(signingIn)), std::nullopt);
    EXPECT_EQ(identity.currentUserID(), QStringLiteral("user-1"));

    // The same link delivered again finds nothing waiting.
    LogCapture log;
    // The capture began after the good callback, so the single line counted below belongs to this
    // repeat alone.
    EXPECT_FALSE(apple->handleCallback(answer));
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("com.brackwell.Pinora.auth: ")));
    // The log may say that a link was dropped but must not hold its token or its state.
    EXPECT_FALSE(lines.first().contains(QStringLiteral("apple-token")));
    EXPECT_FALSE(lines.first().contains(openedState()));
    // One request in all: the repeated link never reached the identity service.
    EXPECT_EQ(server.requests(QStringLiteral("/v1/accounts/signIn")).size(), 1);
}

TEST_F(AppleSignIn, ACallbackForAnotherStateIsDroppedAndTheSignInWaitsOn)
{
    auto signingIn = begin();
    LogCapture log;
    // In turn: a wrong state, no state, the right state in a query instead of the fragment, and no
    // parameters at all.
    const QStringList strangers{
        QStringLiteral("pinora://auth/apple#state=0000&id_token=apple-token"),
        QStringLiteral("pinora://auth/apple#id_token=apple-token"),
        QStringLiteral("pinora://auth/apple?state=%1&id_token=apple-token").arg(openedState()),
        QStringLiteral("pinora://auth/apple"),
    };
    for (const QString& url : strangers) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(apple->handleCallback(url));
        EXPECT_TRUE(apple->isWaiting());
    }
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("apple-token"))) << line.toStdString();
    // The right link still works after four wrong ones, so a stray link neither ends the attempt
    // nor uses up its state.
    EXPECT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token"))));
    EXPECT_EQ(await(std::move(signingIn)), std::nullopt);
}

TEST_F(AppleSignIn, CancelANewSignInAndTheTimeLimitEachEndAWaitingOneAsCancelled)
{
    auto first = begin();
    apple->cancel();
    EXPECT_TRUE(isCancellation(await(std::move(first))));
    EXPECT_FALSE(apple->isWaiting());

    // The browser never says its tab was closed: a new sign-in replaces the old one.
    auto abandoned = begin();
    // Starting this one ends the abandoned attempt as cancelled; the callback further down belongs
    // to the newer one.
    auto second = begin();
    EXPECT_TRUE(isCancellation(await(std::move(abandoned))));
    EXPECT_TRUE(apple->isWaiting());
    EXPECT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token"))));
    EXPECT_EQ(await(std::move(second)), std::nullopt);

    // Set before makeApple builds a separate service. No callback is sent to it, so only the time
    // limit can end the wait.
    appleTimeout = std::chrono::milliseconds(30);
    auto shortLived = makeApple();
    auto forgotten = shortLived->signIn();
    EXPECT_TRUE(isCancellation(await(std::move(forgotten))));
    EXPECT_FALSE(shortLived->isWaiting());
}

TEST_F(AppleSignIn, ConfigurationFaultsEndBeforeAnyBrowserOpens)
{
    const struct {
        std::optional<QString> clientID;
        std::optional<QString> redirect;
    } cases[] = {
        {std::nullopt, QStringLiteral("https://example.com/cb")},
        {QStringLiteral("com.example.web"), std::nullopt},
        {QStringLiteral(""), QStringLiteral("https://example.com/cb")},
        {QStringLiteral("$(APPLE_WEB_CLIENT_ID)"), QStringLiteral("https://example.com/cb")},
        {QStringLiteral("com.example.web"), QStringLiteral("http://example.com/cb")},
        {QStringLiteral("com.example.web"), QStringLiteral("https:///cb")},
        {QStringLiteral("com.example.web"), QStringLiteral("not a url at all")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clientID.value_or(QStringLiteral("<none>")).toStdString() + " " +
                     c.redirect.value_or(QStringLiteral("<none>")).toStdString());
        appleConfiguration = {c.clientID, c.redirect};
        EXPECT_TRUE(isAuth(await(begin()), AuthError::Kind::notConfigured));
    }
    // Checked once after the loop, so it covers all seven rows.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AppleSignIn, ABrowserThatCannotStartIsAnInvalidResponseAndLeavesNothingWaiting)
{
    browserStarts = false;
    EXPECT_TRUE(isAuth(await(begin()), AuthError::Kind::invalidResponse));
    EXPECT_FALSE(apple->isWaiting());
    // The failed start has left no attempt behind, so even a callback with a token is turned down.
    EXPECT_FALSE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token"))));
}

TEST_F(AppleSignIn, ApplesAnswerDecidesAndTheIdentityServicesRefusalPassesUnchanged)
{
    auto denied = begin();
    // True means that the link belonged to the waiting attempt, not that the sign-in succeeded;
    // the task carries the refusal.
    EXPECT_TRUE(apple->handleCallback(callback(QStringLiteral("error=access_denied"))));
    EXPECT_TRUE(isCancellation(await(std::move(denied))));

    auto invalid = begin();
    EXPECT_TRUE(apple->handleCallback(callback(QStringLiteral("error=server_error"))));
    EXPECT_TRUE(isAuth(await(std::move(invalid)), AuthError::Kind::invalidResponse));

    auto refused = begin();
    EXPECT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=unknown-token"))));
    const std::optional<SignInError> error = await(std::move(refused));
    // The identity service's error arrives as other(), with its own domain, and is not wrapped in
    // an AuthError.
    ASSERT_TRUE(error && error->other());
    EXPECT_EQ(error->other()->domain, IdentityErrors::domain);
    EXPECT_FALSE(identity.currentUserID());
}
