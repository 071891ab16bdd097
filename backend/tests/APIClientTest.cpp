/*
 * Checks how APIClient sends requests and reports their outcome, against a real HTTP exchange with
 * the fake backend. Each test prepares the token source or the backend, sends through the shared
 * send() helper, then examines both the result and the requests the backend recorded. The recorded
 * count matters as much as the result, since it shows whether a call was repeated or never left
 * the client. Tests that make several calls clear the record in between where they count requests
 * per call.
 */
#include "BackendFixture.h"
#include "TestSupport.h"

using namespace pinora;
using namespace pinora::testing;

namespace {

// Two outcomes are kept apart here: whether the call finished at all, and whether it succeeded. A
// call that does not finish fails the test and is returned as a default BackendError, so callers
// always have a result to inspect. EXPECT is used because the ASSERT macros cannot be used in a
// function that returns a value.
class RequestCore : public BackendFixture {
protected:
    BackendResult<QByteArray> send(const APIClient& api, const QString& path,
                                   const QByteArray& method = "GET", APIClient::Query query = {},
                                   std::optional<QByteArray> body = std::nullopt,
                                   CancellationToken cancel = {})
    {
        auto result = run(api.send(path, method, query, body, std::nullopt, cancel));
        EXPECT_TRUE(result.has_value()) << "request did not finish";
        return result ? *result : BackendResult<QByteArray>(BackendError());
    }
};

} // namespace

TEST_F(RequestCore, AuthorizedRequestsCarryTheirHeadersInOrderEvenWithoutBody)
{
    for (const QByteArray method : {"GET", "DELETE", "PUT"}) {
        backend.clearRequests();
        // Only PUT carries a body, yet Content-Type is expected for all three methods.
        const std::optional<QByteArray> body =
            method == "PUT" ? std::optional<QByteArray>("{}") : std::nullopt;
        send(client(), QStringLiteral("/v1/devices/push-token"), method, {}, body);
        ASSERT_EQ(backend.requests().size(), 1);
        const RecordedRequest& request = backend.requests().first();
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer token-1"));
        EXPECT_EQ(request.header("X-Device-Id"), deviceID.toUtf8());
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        // The HTTP stack adds header fields of its own, so only these three are filtered out and
        // compared by relative order. The comparison here is exact in case, whereas header() above
        // ignores it.
        QList<QByteArray> ours;
        for (const QByteArray& name : request.headerNames()) {
            if (name == "Authorization" || name == "X-Device-Id" || name == "Content-Type")
                ours.append(name);
        }
        EXPECT_EQ(ours, (QList<QByteArray>{"Authorization", "X-Device-Id", "Content-Type"}))
            << method.constData();
    }
}

TEST_F(RequestCore, AnUnauthorizedAnswerIsRetriedOnceWithAFreshToken)
{
    // This token is not among those the backend accepts, so the first request is answered 401. The
    // token source is then asked a second time, now with true, and its "token-2" is accepted.
    auth->cachedToken = QStringLiteral("expired");
    auto result = send(client(), QStringLiteral("/v1/sync"), "GET",
                       {{QStringLiteral("since"), QStringLiteral("0")},
                        {QStringLiteral("limit"), QStringLiteral("5")}});
    ASSERT_TRUE(result);
    EXPECT_EQ(auth->calls, (QList<bool>{false, true}));
    ASSERT_EQ(backend.requests().size(), 2);
    EXPECT_EQ(backend.requests().at(1).header("Authorization"), QByteArray("Bearer token-2"));
    // The raw target is compared, so the retry has to repeat the query unchanged, including order
    // and encoding.
    EXPECT_EQ(backend.requests().at(1).target, backend.requests().at(0).target);
}

TEST_F(RequestCore, TheRetryHappensOnlyOnceAndOnlyWhenThePolicyAllowsIt)
{
    // With no valid token even the fresh one is refused: the policy with true gives two requests
    // and then the 401 as the error, the one with false stops after a single request.
    backend.setValidTokens({});
    auto retried = send(client({60, true}), QStringLiteral("/v1/me"), "DELETE");
    ASSERT_FALSE(retried);
    ASSERT_TRUE(retried.error().api());
    EXPECT_EQ(retried.error().api()->code, QStringLiteral("unauthorized"));
    EXPECT_EQ(retried.error().api()->httpStatus, 401);
    EXPECT_EQ(backend.requests().size(), 2);

    backend.clearRequests();
    auto once = send(client({60, false}), QStringLiteral("/v1/me"), "DELETE");
    ASSERT_FALSE(once);
    EXPECT_EQ(backend.requests().size(), 1);
}

// An error envelope supplies its own code, while any other body falls back to "http_" plus the
// status, so an HTML 404 becomes "http_404". The envelopes are sent as text/html too, which shows
// that the code is read from the body whatever its declared type.
TEST_F(RequestCore, OtherFailuresAreNeverRepeated)
{
    struct Case {
        int status;
        QByteArray body;
        QString code;
        bool hasEnd;
    };
    const Case cases[] = {
        {403, errorEnvelope(QStringLiteral("forbidden")), QStringLiteral("forbidden"), false},
        {404, "<html>nope</html>", QStringLiteral("http_404"), false},
        {500, "<html><h1>500</h1></html>", QStringLiteral("http_500"), false},
        {503,
         errorEnvelope(QStringLiteral("maintenance_mode"), QStringLiteral("2025-01-01T10:00:00Z")),
         QStringLiteral("maintenance_mode"), true},
        {401, "<html>who?</html>", QStringLiteral("http_401"), false},
    };
    for (const auto& c : cases) {
        backend.clearRequests();
        Fault fault = Fault::answer("", QStringLiteral("/v1/me"), c.status, c.body, "text/html");
        // A 401 is still retried once with a fresh token, so the fault has to answer both
        // requests; with a count of 1 the second would get the backend's normal handling.
        fault.times = c.status == 401 ? 2 : 1;
        backend.injectFault(fault);
        auto result = send(client(), QStringLiteral("/v1/me"), "DELETE");
        ASSERT_FALSE(result) << c.status;
        ASSERT_TRUE(result.error().api());
        EXPECT_EQ(result.error().api()->code, c.code);
        EXPECT_EQ(result.error().api()->httpStatus, c.status);
        EXPECT_EQ(result.error().api()->estimatedEndAt.has_value(), c.hasEnd);
        EXPECT_EQ(backend.requests().size(), c.status == 401 ? 2 : 1) << c.status;
    }
}

TEST_F(RequestCore, QueryItemsKeepTheirOrderAndAnEmptyQueryAddsNoQuestionMark)
{
    send(client(), QStringLiteral("/v1/devices/push-token"), "DELETE");
    send(client(), QStringLiteral("/v1/sync"), "GET",
         {{QStringLiteral("since"), QStringLiteral("0")},
          {QStringLiteral("limit"), QStringLiteral("50")}});
    ASSERT_EQ(backend.requests().size(), 2);
    // The target is recorded as sent, so even a lone trailing "?" would make this comparison fail.
    EXPECT_EQ(backend.requests().at(0).target, QByteArray("/v1/devices/push-token"));
    EXPECT_EQ(backend.requests().at(1).target, QByteArray("/v1/sync?since=0&limit=50"));
}

// The source is cancelled before the call starts. The token source is still asked once, but the
// cancellation takes effect before anything reaches the network.
TEST_F(RequestCore, ACancelledCallAsksForATokenButSendsNothing)
{
    CancellationSource source;
    source.cancel();
    auto result =
        send(client(), QStringLiteral("/v1/me"), "DELETE", {}, std::nullopt, source.token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_EQ(auth->calls.size(), 1);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(RequestCore, TokenFailuresPassThroughUnchanged)
{
    // The failure comes from the token source, so its code must reach the caller as it is, with no
    // request made.
    auth->failure = BackendError(APIError{QStringLiteral("auth_required"), -1, {}});
    auto result = send(client(), QStringLiteral("/v1/me"), "DELETE");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().apiCode(), QStringLiteral("auth_required"));
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(RequestCore, NoContentIsSuccessWithEmptyBytes)
{
    auto result = send(client(), QStringLiteral("/v1/devices/push-token"), "DELETE");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isEmpty());
}

TEST_F(RequestCore, LoadingFailuresAreNotAPIErrors)
{
    // Qt sends an idempotent request again once when a kept-alive connection drops.
    Fault drop = Fault::dropConnection("", QStringLiteral("/v1/me"));
    // The drop has to hold for every attempt: with a count of 1 the resent request would be
    // handled normally and the call might not fail.
    drop.times = -1;
    backend.injectFault(drop);
    auto dropped = send(client(), QStringLiteral("/v1/me"), "DELETE");
    ASSERT_FALSE(dropped);
    EXPECT_FALSE(dropped.error().api());
    ASSERT_TRUE(dropped.error().other());
    EXPECT_EQ(dropped.error().other()->domain, http::errors::domain);

    // Starting and then closing a second backend yields an address on which nothing listens, so
    // the connection itself fails and there is no HTTP status to turn into an API error.
    FakeBackend closed;
    ASSERT_TRUE(closed.start());
    const QUrl gone = closed.baseURL();
    closed.close();
    APIClient nowhere(auth, gone, deviceID, session, {60, true});
    auto refused = send(nowhere, QStringLiteral("/v1/me"), "DELETE");
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().api());
}

TEST_F(RequestCore, TheBearerTokenNeverFollowsARedirectToAnotherOrigin)
{
    FakeBackend elsewhere;
    ASSERT_TRUE(elsewhere.start());
    QUrl target = elsewhere.baseURL();
    target.setHost(QStringLiteral("localhost"));
    target.setPath(QStringLiteral("/v1/me"));
    // Status 307 keeps the method, so a client that followed it would show up at the second server
    // as another DELETE.
    Fault redirect = Fault::answer("", QStringLiteral("/v1/me"), 307, {});
    redirect.headers = {{"Location", target.toString().toUtf8()}};
    backend.injectFault(redirect);
    auto result = send(client(), QStringLiteral("/v1/me"), "DELETE");
    EXPECT_FALSE(result);
    // The check is stricter than looking for the token: no request at all may arrive there, with
    // or without an Authorization header.
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}
