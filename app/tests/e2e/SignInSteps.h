#pragma once

#include "FakeBackend.h"
#include "FakeIdentityServer.h"
#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace pinora::e2e {

inline const QString appleToken = QStringLiteral("apple-e2e-token");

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
        file.write(
            QJsonDocument(
                QJsonObject{
                    {QStringLiteral("endpoint"), server.endpoint().toString()},
                    {QStringLiteral("apiKey"), testing::FakeIdentityServer::apiKey},
                    {QStringLiteral("appleWebClientID"), QStringLiteral("com.example.pinora.web")},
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

    testing::FakeIdentityServer server;
    testing::FakeBackend backend;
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

// Signs the user in from the home screen: a sync asked for while signed out opens the
// sign-in sheet, whose first button (Apple's) opens the stand-in browser, which hands the
// callback back. Empty when signed in, otherwise what went wrong.
inline QString signInThroughApple(SignInUser& signIn, Session::Program& app, const QString& window)
{
    Session& user = signIn.user;
    if (!app.waitForLog(QStringLiteral("account known: signed out")))
        return QStringLiteral("the account never became known");
    // The menu bar learns that the home screen is up when a menu opens: open File once.
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QStringLiteral("20"), QStringLiteral("12"), QStringLiteral("click"),
                  QStringLiteral("1")});
    user.typeKeys(window, {"Escape"});
    if (!Session::waitUntil(
            [&] {
                user.typeKeys(window, {"ctrl+r"});
                return app.count(QStringLiteral("sign-in requested")) > 0;
            },
            15000))
        return QStringLiteral("no sign-in was asked for");
    if (!Session::waitUntil(
            [&] {
                user.typeKeys(window, {"space"});
                return !signIn.openedPage().isEmpty();
            },
            15000))
        return QStringLiteral("the browser never opened");
    if (!app.waitForLog(QStringLiteral("account signed in"), 20000))
        return QStringLiteral("never signed in");
    return {};
}

// The home screen of a first start, signed in through Apple: the window, or what went
// wrong.
struct SignedInHome {
    QString window;
    QString failure;
};

inline SignedInHome startSignedIn(SignInUser& signIn, Session::Program& app)
{
    const QString window = startHome(signIn.user, app);
    if (window.isEmpty())
        return {{}, QStringLiteral("the home screen never came")};
    QString failure = signInThroughApple(signIn, app, window);
    return {failure.isEmpty() ? window : QString(), failure};
}

} // namespace pinora::e2e
