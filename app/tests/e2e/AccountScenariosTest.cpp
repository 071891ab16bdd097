#include "FakeBackend.h"
#include "FakeIdentityServer.h"
#include "HomeSteps.h"
#include "PinoraE2e.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::e2e;
using pinora::testing::FakeBackend;
using pinora::testing::FakeIdentityServer;

namespace {

const QString appleToken = QStringLiteral("apple-e2e-token");

// A user with the identity service's options beside them, a keychain on their session
// bus, and a browser that answers every Sign in with Apple page at once, as Apple's
// redirect endpoint would: by opening the callback link with the page's state.
class SignInUser {
public:
    SignInUser()
    {
        server.start();
        backend.start();
        // The identity service hands out "id-1", "id-2" … in turn.
        backend.setValidTokens(
            {QStringLiteral("id-1"), QStringLiteral("id-2"), QStringLiteral("id-3")});
        user.environment().insert(QStringLiteral("PINORA_BACKEND_URL"),
                                  backend.baseURL().toString());
        server.addAccount(
            QStringLiteral("apple.com"), appleToken,
            QJsonObject{
                {QStringLiteral("uid"), QStringLiteral("e2e-user")},
                {QStringLiteral("providers"),
                 QJsonArray{QJsonObject{{QStringLiteral("providerId"), QStringLiteral("apple.com")},
                                        {QStringLiteral("uid"), QStringLiteral("a-1")}}}}});
        const QString options = user.home() + QStringLiteral("/identity-options.json");
        QFile file(options);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(QJsonObject{
                                     {QStringLiteral("endpoint"), server.endpoint().toString()},
                                     {QStringLiteral("apiKey"), FakeIdentityServer::apiKey},
                                     {QStringLiteral("appleWebClientID"),
                                      QStringLiteral("com.example.pinora.web")},
                                     {QStringLiteral("appleWebRedirectURI"),
                                      QStringLiteral("https://example.com/apple/callback")},
                                 })
                       .toJson());
        file.close();
        user.environment().insert(QStringLiteral("PINORA_IDENTITY_OPTIONS"), options);
        installBrowser();
        startKeychain();
    }

    QString openedPage() const
    {
        QFile file(bin() + QStringLiteral("/opened"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    }

    // Whether a backend request carried one of the identity service's ID tokens.
    bool backendSawAnIDToken() const
    {
        for (const auto& request : backend.requests()) {
            for (const auto& [name, value] : request.headers) {
                if (name.toLower() == "authorization" && value.startsWith("Bearer id-"))
                    return true;
            }
        }
        return false;
    }

    FakeIdentityServer server;
    FakeBackend backend;
    Session user;

private:
    QString bin() const { return user.home() + QStringLiteral("/bin"); }

    void installBrowser()
    {
        QDir().mkpath(bin());
        const QString script = bin() + QStringLiteral("/xdg-open");
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(
            QStringLiteral(
                "#!/bin/sh\n"
                "printf '%s\\n' \"$1\" > '%1/opened'\n"
                "state=$(printf '%s\\n' \"$1\" | sed -n 's/.*[?&]state=\\([0-9a-f]*\\).*/\\1/p')\n"
                "exec '%2' \"pinora://auth/apple#state=${state}&id_token=%3\"\n")
                .arg(bin(), QStringLiteral(PINORA_EXECUTABLE), appleToken)
                .toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        user.environment().insert(QStringLiteral("PATH"),
                                  bin() + QLatin1Char(':') +
                                      user.environment().value(QStringLiteral("PATH")));
    }

    // The desktop's keychain for this user, unlocked, on the test's session bus; it ends
    // with the bus.
    void startKeychain()
    {
        QProcess login;
        login.setProcessEnvironment(user.environment());
        login.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--daemonize"), QStringLiteral("--login"),
                     QStringLiteral("--components=secrets")});
        login.write("pinora-e2e");
        login.closeWriteChannel();
        login.waitForFinished(10000);
        QProcess start;
        start.setProcessEnvironment(user.environment());
        start.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--start"), QStringLiteral("--components=secrets")});
        start.waitForFinished(10000);
    }
};

} // namespace

TEST(Account, SignInWithAppleThroughTheBrowserAndTheBus)
{
    SignInUser signIn;
    Session& user = signIn.user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog(QStringLiteral("account known: signed out")))
        << app.log().join('\n').toStdString();

    // The menu bar learns that the home screen is up when a menu opens: open File once.
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QStringLiteral("20"), QStringLiteral("12"), QStringLiteral("click"),
                  QStringLiteral("1")});
    user.typeKeys(window, {"Escape"});

    // Sync while signed out asks for sign-in; the sheet's first button is Apple's.
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            user.typeKeys(window, {"ctrl+r"});
            return app.count(QStringLiteral("sign-in requested")) > 0;
        },
        15000));
    ASSERT_TRUE(app.waitForLog(QStringLiteral("sign-in requested")))
        << app.log().join('\n').toStdString();
    ASSERT_TRUE(Session::waitUntil(
        [&] {
            user.typeKeys(window, {"space"});
            return !signIn.openedPage().isEmpty();
        },
        15000))
        << app.log().join('\n').toStdString();
    EXPECT_TRUE(signIn.openedPage().startsWith(QStringLiteral("https://appleid.apple.com/")))
        << signIn.openedPage().toStdString();

    // The stand-in browser opened the callback in a second start, which handed it over
    // the bus; the running program signed in with it.
    ASSERT_TRUE(app.waitForLog(QStringLiteral("account signed in"), 20000))
        << app.log().join('\n').toStdString();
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
