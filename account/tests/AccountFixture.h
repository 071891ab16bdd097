#pragma once

#include "AppleWebSignInService.h"
#include "AuthStore.h"
#include "AwaitTask.h"
#include "FakeIdentityServer.h"
#include "GoogleAccountSignInService.h"
#include "GoogleSignInFlow.h"
#include "IdentityServiceClient.h"
#include "MemorySecretStore.h"

#include <QJsonArray>
#include <QMutex>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pinora::testing {

// A Google flow that answers from the test's script and counts sign-outs.
class ScriptedGoogleFlow final : public GoogleSignInFlow {
public:
    void setConfiguration(Configuration) override {}
    // Finishes without suspending, so there is never a sign-in in progress for cancel to end;
    // cancel just counts. The answer is copied out, so repeated sign-ins get the same one until a
    // test replaces it.
    QCoro::Task<Result<GoogleSignInResult>> signIn() override { co_return answer; }
    void cancel() override { ++cancels; }
    bool handleURL(const QUrl&) override { return false; }
    void signOut() override { ++signOuts; }

    Result<GoogleSignInResult> answer =
        GoogleSignInResult{QStringLiteral("google-id-token"), QStringLiteral("google-access")};
    int signOuts = 0;
    int cancels = 0;
};

// Every message logged while it lives, as "<category>: <message>".
class LogCapture {
public:
    // One capture may live at a time. If two were nested, the end of the inner one would clear the
    // shared pointer, and the outer one would record nothing more. Messages are not passed on to
    // the previous handler while a capture lives.
    LogCapture()
    {
        previous = qInstallMessageHandler(&LogCapture::handle);
        current() = this;
    }
    ~LogCapture()
    {
        current() = nullptr;
        qInstallMessageHandler(previous);
    }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex);
        return captured;
    }

private:
    // Qt's message handler is a plain function pointer and can't carry an object, so the live
    // capture is reached through this static.
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* capture = current()) {
            // Qt may call the handler from whichever thread logs, hence the lock here and in
            // lines().
            QMutexLocker lock(&capture->mutex);
            capture->captured << QString::fromLatin1(context.category) + QStringLiteral(": ") +
                                     message;
        }
    }
    QtMessageHandler previous = nullptr;
    mutable QMutex mutex;
    QStringList captured;
};

// The record in the JSON form that IdentityUser::read describes, linked with Apple alone.
inline QJsonObject appleUserRecord(const QString& uid = QStringLiteral("user-1"))
{
    return QJsonObject{
        {QStringLiteral("uid"), uid},
        {QStringLiteral("email"), QStringLiteral("ada@example.com")},
        {QStringLiteral("providers"),
         QJsonArray{QJsonObject{{QStringLiteral("providerId"), QStringLiteral("apple.com")},
                                {QStringLiteral("uid"), QStringLiteral("a-1")}}}},
    };
}

// The identity service, both sign-in flows and the account store over a fake identity
// server, with a browser stand-in that keeps the pages it was asked to open.
class AccountFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed start ends SetUp here, and the test body is then skipped. The server has to run
        // before its endpoint is handed to the client below.
        ASSERT_TRUE(server.start());
        server.addAccount(IdentityUser::appleProviderID, QStringLiteral("apple-token"),
                          appleUserRecord());
        identity.configure(IdentityOptions{server.endpoint(), FakeIdentityServer::apiKey,
                                           QStringLiteral("g.apps"), QStringLiteral("s"),
                                           QStringLiteral("com.example.web"),
                                           QStringLiteral("https://example.com/apple/callback")});
    }

    IdentityServiceClient& identityClient() { return identity; }

    // The callback Apple's redirect endpoint would send for the page opened last.
    QString callback(const QString& fragment) const
    {
        return QStringLiteral("pinora://auth/apple#state=%1&%2").arg(openedState(), fragment);
    }
    QString openedState() const
    {
        // With no page opened yet there is no last element to read, and the callback then carries
        // an empty state.
        if (opened.isEmpty())
            return QString();
        return QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state"));
    }

    // Members are built in this order and destroyed in reverse. makeApple runs as an initializer
    // and uses the identity client and appleTimeout, so both must stay above apple, and store must
    // stay below everything it is given.
    FakeIdentityServer server;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    IdentityServiceClient identity{secrets, std::make_shared<http::Session>()};
    AppleWebConfiguration appleConfiguration{QStringLiteral("com.example.web"),
                                             QStringLiteral("https://example.com/apple/callback")};
    QList<QUrl> opened;
    bool browserStarts = true;
    std::chrono::milliseconds appleTimeout = AppleWebSignInService::defaultTimeout;
    std::unique_ptr<AppleWebSignInService> apple = makeApple();
    ScriptedGoogleFlow googleFlow;
    GoogleAccountSignInService google{{googleFlow, identity, [] { return true; }}};
    AuthStore store{{identity, *apple, google, googleFlow}};

    std::unique_ptr<AppleWebSignInService> makeApple()
    {
        // The configuration and browserStarts are read through `this` at each call, so a test can
        // change them at any time. The timeout is copied here, so a later change to appleTimeout
        // affects only a service made afterwards.
        return std::make_unique<AppleWebSignInService>(AppleWebSignInService::Services{
            identity, [this] { return appleConfiguration; },
            [this](const QUrl& url) {
                // The page is recorded even when the browser is said not to start.
                opened << url;
                return browserStarts;
            },
            QUrl(QStringLiteral("https://appleid.example/auth/authorize")),
            std::chrono::milliseconds(appleTimeout)});
    }
};

} // namespace pinora::testing
