/*
 * Tests the Google sign-in in two halves. The first puts a scripted flow behind
 * GoogleAccountSignInService and checks how the service passes on the configuration, exchanges the
 * flow's tokens with the identity client and maps failures. The second runs the real loopback
 * flow: it opens an authorize URL, waits on a local port for the redirect, and trades the code for
 * tokens at the fake server. There the test plays the browser, reading state and redirect address
 * from the opened URL and sending the answer back.
 */
#include "AwaitTask.h"
#include "FakeIdentityServer.h"
#include "GoogleAccountSignInService.h"
#include "GoogleSignInFlow.h"
#include "HttpTypes.h"
#include "MemorySecretStore.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::FakeIdentityServer;

namespace {

// A flow that answers each sign-in from the test's script.
class ScriptedFlow final : public GoogleSignInFlow {
public:
    void setConfiguration(Configuration value) override { configuration = std::move(value); }
    // Finishes without waiting. The counter lets a test tell a failure inside the flow from one
    // that kept the flow from being asked.
    QCoro::Task<Result<GoogleSignInResult>> signIn() override
    {
        ++signIns;
        co_return answer;
    }
    void cancel() override {}
    bool handleURL(const QUrl&) override { return false; }
    void signOut() override {}

    // Empty until the service hands over a configuration, so a test can see whether it did.
    std::optional<Configuration> configuration;
    // The default token is the one the GoogleSignIn fixture registers with the server, so an
    // unchanged script leads to a successful sign-in.
    Result<GoogleSignInResult> answer =
        GoogleSignInResult{QStringLiteral("google-id-token"), QStringLiteral("google-access")};
    int signIns = 0;
};

QJsonObject googleUser()
{
    return QJsonObject{
        {QStringLiteral("uid"), QStringLiteral("user-g")},
        {QStringLiteral("providers"),
         QJsonArray{QJsonObject{{QStringLiteral("providerId"), IdentityUser::googleProviderID},
                                {QStringLiteral("uid"), QStringLiteral("g-1")}}}},
    };
}

// Joins the service to the scripted flow and a real identity client that talks to the fake server.
class GoogleSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to run before configure asks it for its endpoint.
        ASSERT_TRUE(server.start());
        server.addAccount(IdentityUser::googleProviderID, QStringLiteral("google-id-token"),
                          googleUser());
    }

    // Left out of SetUp so that each test decides on the client ID.
    void configure(std::optional<QString> clientID)
    {
        identity.configure(IdentityOptions{server.endpoint(), FakeIdentityServer::apiKey,
                                           std::move(clientID), QStringLiteral("client-secret")});
    }

    // An empty result means signed in.
    std::optional<SignInError> signIn() { return pinora::testing::await(service.signIn()); }

    FakeIdentityServer server;
    IdentityServiceClient identity{std::make_shared<MemorySecretStore>(),
                                   std::make_shared<http::Session>()};
    ScriptedFlow flow;
    bool window = true;
    // Declared last because it works with the flow and the identity client above; members are
    // destroyed in reverse order, so it goes first. The lambda reads window at the time of the
    // call.
    GoogleAccountSignInService service{{flow, identity, [this] { return window; }}};
};

} // namespace

TEST_F(GoogleSignIn, FailuresAreWrappedAndCancellationStaysSilent)
{
    const Error flowFailure = GoogleSignInErrors::make(GoogleSignInErrors::refused, "denied");
    // The last column separates the two stages: 0 means the service gave up before asking the
    // flow, 1 that the flow's own answer was at fault. A cancelled flow becomes a plain
    // cancellation, while another flow error is wrapped as rejected with the original inside.
    const struct {
        const char* name;
        std::optional<QString> clientID;
        bool window;
        Result<GoogleSignInResult> answer;
        SignInError expected;
        int signIns;
    } cases[] = {
        {"not configured", std::nullopt, true, GoogleSignInResult{}, AuthError::notConfigured(), 0},
        {"empty client", QString(), true, GoogleSignInResult{}, AuthError::notConfigured(), 0},
        {"no window", "client", false, GoogleSignInResult{}, AuthError::invalidResponse(), 0},
        {"cancelled", "client", true,
         GoogleSignInErrors::make(GoogleSignInErrors::cancelled, "cancelled"),
         SignInError::cancelled(), 1},
        {"flow failure", "client", true, flowFailure, AuthError::rejected(flowFailure), 1},
        {"no ID token", "client", true, GoogleSignInResult{std::nullopt, "access"},
         AuthError::invalidResponse(), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client for each row, so no configuration carries over. The row without a client
        // ID is never configured at all, unlike the one with an empty ID.
        IdentityServiceClient fresh(std::make_shared<MemorySecretStore>(),
                                    std::make_shared<http::Session>());
        if (c.clientID)
            fresh.configure(IdentityOptions{server.endpoint(), FakeIdentityServer::apiKey,
                                            c.clientID, std::nullopt});
        ScriptedFlow scripted;
        scripted.answer = c.answer;
        GoogleAccountSignInService subject({scripted, fresh, [&] { return c.window; }});
        const std::optional<SignInError> error = pinora::testing::await(subject.signIn());
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, c.expected);
        EXPECT_EQ(scripted.signIns, c.signIns);
        EXPECT_FALSE(fresh.currentUserID());
    }
    EXPECT_TRUE(SignInError::cancelled().isCancellation());
}

TEST_F(GoogleSignIn, TheIdentityServicesRefusalArrivesAsRejected)
{
    configure(QStringLiteral("client"));
    // The flow succeeds, but the server has no account for this token, so the refusal comes from
    // the identity service.
    flow.answer = GoogleSignInResult{QStringLiteral("unknown-token"), QStringLiteral("access")};
    const std::optional<SignInError> error = signIn();
    ASSERT_TRUE(error && error->auth());
    EXPECT_EQ(error->auth()->kind, AuthError::Kind::rejected);
    // The original error is kept inside the wrapper, so its domain and the code 400 can still be
    // read.
    ASSERT_TRUE(error->auth()->underlying);
    EXPECT_EQ(error->auth()->underlying->domain, IdentityErrors::domain);
    EXPECT_EQ(error->auth()->underlying->code, 400);
    EXPECT_FALSE(identity.currentUserID());
}

TEST_F(GoogleSignIn, TheFlowsTokensSignInWithTheConfiguredClient)
{
    configure(QStringLiteral("client"));
    // False is the good case here: the optional holds no error.
    EXPECT_FALSE(signIn());
    EXPECT_EQ(identity.currentUserID(), "user-g");
    ASSERT_TRUE(flow.configuration);
    EXPECT_EQ(flow.configuration->clientID, "client");
    EXPECT_EQ(flow.configuration->clientSecret, "client-secret");
    // value(0) gives a default request if none was sent, so the checks below would fail cleanly
    // rather than read past the end of the list.
    const QJsonObject sent =
        QJsonDocument::fromJson(server.requests("/v1/accounts/signIn").value(0).body).object();
    EXPECT_EQ(sent.value("providerId").toString(), IdentityUser::googleProviderID);
    EXPECT_EQ(sent.value("accessToken").toString(), "google-access");
}

namespace {

// The real flow, with the test in the browser's place and the fake server's token endpoint.
class LoopbackFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The function given here takes the browser's place. Each opening overwrites query, so it
        // belongs to the newest sign-in, and returning true reports that the browser started.
        flow = std::make_unique<LoopbackGoogleSignInFlow>(
            LoopbackGoogleSignInFlow::Endpoints{QUrl("https://accounts.example/auth"),
                                                server.googleTokenURL()},
            [this](const QUrl& url) {
                ++opened;
                query = QUrlQuery(url);
                return true;
            });
        flow->setConfiguration({QStringLiteral("client"), QStringLiteral("client-secret")});
    }

    // Starts a sign-in that runs on by itself; its outcome lands in the returned slot.
    std::shared_ptr<std::optional<Result<GoogleSignInResult>>> start()
    {
        // Shared between the caller and the coroutine, since the sign-in may finish long after
        // start has returned.
        auto out = std::make_shared<std::optional<Result<GoogleSignInResult>>>();
        // Flow and slot are passed as parameters, which are copied into the coroutine. Captures
        // would live in the temporary lambda and be gone once this statement ends.
        [](LoopbackGoogleSignInFlow* flow, auto out) -> QCoro::Task<void> {
            auto signIn = flow->signIn();
            auto result = co_await signIn;
            out->emplace(std::move(result));
        }(flow.get(), out);
        return out;
    }

    // The browser follows the provider's redirect back to the program.
    void redirect(const QUrlQuery& answer)
    {
        // The address is percent-encoded inside the authorize URL and must be fully decoded before
        // it can be called.
        QUrl url(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
        url.setQuery(answer);
        QNetworkReply* reply = browser.get(QNetworkRequest(url));
        // Waiting runs the event loop, which also lets the flow's listener in this same process
        // accept the request and answer it.
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }));
        reply->deleteLater();
    }

    QUrlQuery grantedCode(const QString& code)
    {
        // Takes the state of the newest opened URL, so it must be called after the sign-in it is
        // meant for has opened.
        return QUrlQuery{{"code", code}, {"state", query.queryItemValue("state")}};
    }

    FakeIdentityServer server;
    QUrlQuery query;
    int opened = 0;
    // Made once the server listens, so the token endpoint has its port.
    std::unique_ptr<LoopbackGoogleSignInFlow> flow;
    QNetworkAccessManager browser;
};

} // namespace

TEST_F(LoopbackFlow, TheCodeComesBackOnLoopbackWithItsStateAndIsExchangedWithItsVerifier)
{
    auto outcome = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }));
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("client_id"), "client");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_GE(query.queryItemValue("state").size(), 32);
    const QUrl redirectURI(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    EXPECT_EQ(redirectURI.scheme(), "http");
    EXPECT_EQ(redirectURI.host(), "127.0.0.1");
    // The secret must not show up in a URL given to the browser; it is sent only in the token
    // request checked below.
    EXPECT_FALSE(query.hasQueryItem("client_secret"));

    // Registered only now because the challenge is new for each sign-in. With S256 it is a hash of
    // the verifier, so the server can check the verifier sent later without having seen it before.
    server.addGoogleCode("good-code", query.queryItemValue("code_challenge"),
                         redirectURI.toString(), QStringLiteral("google-id-token"),
                         QStringLiteral("google-access"));
    // Somebody else's answer on our port, without our state, changes nothing.
    redirect(QUrlQuery{{"code", "good-code"}, {"state", "forged"}});
    redirect(QUrlQuery{{"error", "access_denied"}, {"state", "forged"}});
    // The slot is still empty: neither the forged code nor the forged refusal ended the wait.
    EXPECT_FALSE(*outcome);
    EXPECT_TRUE(server.requests("/oauth2/token").isEmpty());

    redirect(grantedCode("good-code"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->has_value(); }));
    // The first star reaches the slot and the second the Result in it, which must hold tokens
    // rather than an error.
    ASSERT_TRUE(**outcome);
    EXPECT_EQ((**outcome)->idToken, "google-id-token");
    EXPECT_EQ((**outcome)->accessToken, "google-access");
    // The body of the token request is form-encoded, so it can be read like a query.
    const QUrlQuery exchange(QString::fromUtf8(server.requests("/oauth2/token").value(0).body));
    EXPECT_EQ(exchange.queryItemValue("client_secret"), "client-secret");
    EXPECT_FALSE(exchange.queryItemValue("code_verifier").isEmpty());
    EXPECT_FALSE(flow->isWaiting());
}

TEST_F(LoopbackFlow, AWaitingSignInEndsOnCancelOnANewSignInAndOnRefusal)
{
    auto first = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }));
    flow->cancel();
    // Checked without running the event loop: cancel ends the waiting sign-in before it returns.
    ASSERT_TRUE(*first && !**first);
    EXPECT_EQ((**first).error().code, GoogleSignInErrors::cancelled);

    auto second = start();
    // Starting the third ends the second at once, while the third goes on waiting.
    auto third = start();
    ASSERT_TRUE(*second && !**second);
    EXPECT_EQ((**second).error().code, GoogleSignInErrors::cancelled);
    EXPECT_FALSE(*third);

    // This refusal carries the third attempt's own state, so unlike the forged one in the test
    // before it ends the wait, and it counts as a cancellation.
    redirect(QUrlQuery{{"error", "access_denied"}, {"state", query.queryItemValue("state")}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return third->has_value(); }));
    EXPECT_EQ((**third).error().code, GoogleSignInErrors::cancelled);

    // A code the token endpoint refuses: the sign-in ends, it does not hang.
    auto fourth = start();
    redirect(grantedCode("never-issued"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fourth->has_value(); }));
    EXPECT_EQ((**fourth).error().code, GoogleSignInErrors::refused);
    // Only the fourth attempt got as far as a code, so the three cancelled ones sent no token
    // request.
    EXPECT_EQ(server.requests("/oauth2/token").size(), 1);
}

TEST(LoopbackFlowTimeout, ASignInWithoutAnswerEndsByItself)
{
    // The browser claims to have started but no redirect ever comes, so only the limit of 50
    // milliseconds can end the sign-in.
    LoopbackGoogleSignInFlow flow(
        {QUrl("https://accounts.example/auth"), QUrl("https://accounts.example/token")},
        [](const QUrl&) { return true; }, std::chrono::milliseconds(50));
    flow.setConfiguration({QStringLiteral("client"), QString()});
    const Result<GoogleSignInResult> result = pinora::testing::await(flow.signIn());
    ASSERT_FALSE(result);
    // Running out of time is reported with the same code as a cancellation, so callers need no
    // separate case for it.
    EXPECT_EQ(result.error().code, GoogleSignInErrors::cancelled);
    EXPECT_FALSE(flow.isWaiting());
}
