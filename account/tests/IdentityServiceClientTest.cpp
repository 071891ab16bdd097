/*
 * Drives IdentityServiceClient against a fake identity server and several kinds of secret store,
 * through sign-in, restore, token renewal and sign-out. A successful sign-in writes a session to
 * the store, and a second client over a store holding that session plays the next start of the
 * program. The tests then check that the client's state, the stored session and the requests seen
 * by the server agree. Token names show where a token came from: id-1 and refresh-1 belong to the
 * sign-in, id-2 and refresh-2 to the first renewal. Several tests hold back an answer or a store
 * operation on purpose, so the order of their calls matters.
 */
#include "IdentityServiceClient.h"
#include "AwaitTask.h"
#include "FakeIdentityServer.h"
#include "KeychainSecretStore.h"
#include "MemorySecretStore.h"
#include "NextSignal.h"
#include "SlowSecretStore.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace pinora;
using pinora::testing::FakeIdentityServer;
using pinora::testing::identityRefusal;

namespace {

using pinora::testing::SlowSecretStore;

// Put into a memory store's failure field to make its operations fail until the field is reset.
const Error lockedKeychain{SecretStore::errorDomain, 9, QStringLiteral("locked")};

// Google stands first in the providers although the account signs in through Apple. A client that
// simply took the first entry would report g-1 where the sign-in test expects a-1.
QJsonObject userRecord()
{
    return QJsonObject{
        {QStringLiteral("uid"), QStringLiteral("user-1")},
        {QStringLiteral("email"), QStringLiteral("ada@example.com")},
        {QStringLiteral("providers"),
         QJsonArray{QJsonObject{{QStringLiteral("providerId"), QStringLiteral("google.com")},
                                {QStringLiteral("uid"), QStringLiteral("g-1")}},
                    QJsonObject{{QStringLiteral("providerId"), QStringLiteral("apple.com")},
                                {QStringLiteral("uid"), QStringLiteral("a-1")}}}},
    };
}

// Every file under the test's private HOME and XDG directories that holds `needle`.
QStringList filesContaining(const QByteArray& needle)
{
    QStringList hits;
    // Without QDir::Hidden, dot files and the contents of dot directories would be passed over,
    // and a token written there would go unnoticed.
    QDirIterator it(pinora::testing::testRoot(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened counts as no hit.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            hits.append(file.fileName());
    }
    return hits;
}

} // namespace

class IdentityClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to be up before newClient runs, because options() asks it for its
        // endpoint. A fatal failure here also keeps the test body from running with a null client.
        ASSERT_TRUE(server.start());
        server.addAccount(IdentityUser::appleProviderID, QStringLiteral("apple-token"),
                          userRecord());
        client = newClient(secrets);
    }

    IdentityOptions options() const
    {
        return IdentityOptions{server.endpoint(), FakeIdentityServer::apiKey, std::nullopt,
                               std::nullopt};
    }

    // Clients given the same store see the same stored session, which is how tests play a restart.
    // The http session is shared by all clients made here.
    std::unique_ptr<IdentityServiceClient> newClient(std::shared_ptr<SecretStore> store)
    {
        auto out = std::make_unique<IdentityServiceClient>(std::move(store), session);
        out->configure(options());
        return out;
    }

    // The default token is the one SetUp registers with the server; another one, such as "forged",
    // is refused. Waits until the sign-in has finished.
    Status signIn(IdentityServiceClient& target,
                  const QString& token = QStringLiteral("apple-token"))
    {
        return pinora::testing::await(target.signIn(IdentityCredential::apple(
            token, QStringLiteral("raw-nonce"), PersonName{QStringLiteral("Ada"), std::nullopt})));
    }

    // A slow keychain that holds the session of a sign-in made through `client`.
    std::shared_ptr<SlowSecretStore> slowKeychainHoldingASession()
    {
        // Signs in through `client`, then copies the session bytes from `secrets` into the inner
        // store, so that the copy need not wait for release(). Returns null when a step fails,
        // which callers assert before going on. `client` stays signed in.
        auto slow = std::make_shared<SlowSecretStore>();
        if (!signIn(*client))
            return nullptr;
        const auto session = storedSession();
        if (!session ||
            !pinora::testing::await(slow->inner.write(IdentityServiceClient::sessionKey, *session)))
            return nullptr;
        return slow;
    }

    // A failed read and an absent entry both give nullopt. An empty result therefore shows that
    // the session is gone only while `secrets` has no failure set.
    std::optional<QByteArray> storedSession()
    {
        auto stored = pinora::testing::await(secrets->read(IdentityServiceClient::sessionKey));
        return stored ? *stored : std::nullopt;
    }

    FakeIdentityServer server;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<http::Session> session = std::make_shared<http::Session>();
    // Declared last and so destroyed first, while the server, the store and the http session still
    // exist.
    std::unique_ptr<IdentityServiceClient> client;
};

TEST_F(IdentityClientTest, SignInExchangesTheCredentialAndKeepsTheSessionOnlyInTheKeychain)
{
    QSignalSpy changes(client.get(), &IdentityServiceClient::signInStateChanged);
    const Status signedIn = signIn(*client);
    ASSERT_TRUE(signedIn) << signedIn.error().domain.toStdString() << signedIn.error().code
                          << signedIn.error().message.toStdString();
    EXPECT_EQ(client->state(), IdentityServiceClient::SignInState::signedIn);
    ASSERT_TRUE(client->currentUser());
    EXPECT_EQ(authUser(*client->currentUser()),
              (AuthUser{QStringLiteral("user-1"), QStringLiteral("ada@example.com"),
                        AccountSignInMethod::apple, QStringLiteral("a-1")}));
    EXPECT_EQ(changes.size(), 1);

    const auto requests = server.requests(QStringLiteral("/v1/accounts/signIn"));
    ASSERT_EQ(requests.size(), 1);
    // The body has givenName but no field for the family name, since signIn() passes nullopt for
    // it: a missing part is left out, not sent empty.
    EXPECT_EQ(requests[0].header("X-Api-Key"), FakeIdentityServer::apiKey.toUtf8());
    EXPECT_EQ(requests[0].body, R"({"providerId":"apple.com","idToken":"apple-token",)"
                                R"("rawNonce":"raw-nonce","givenName":"Ada"})");

    const auto stored = storedSession();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("refresh-1"));
    // Both tokens are searched for, because either one in a plain file would break the rule that
    // the session stays in the secret store.
    EXPECT_EQ(filesContaining("refresh-1"), QStringList());
    EXPECT_EQ(filesContaining("id-1"), QStringList());
}

TEST_F(IdentityClientTest, RestoreAtStartNeverTakesAnUnreadableKeychainForSignedOut)
{
    ASSERT_TRUE(signIn(*client));
    const QByteArray session = *storedSession();
    using State = IdentityServiceClient::SignInState;
    // Both locked rows end as unknown, with or without an entry, because a failed read says
    // nothing about what is stored. The last row differs: its entry can be read but holds no
    // usable session, so the state is signedOut, and the entry is still left in place.
    const struct {
        const char* name;
        std::optional<QByteArray> stored;
        bool locked;
        State state;
    } cases[] = {
        {"a stored session", session, false, State::signedIn},
        {"an empty keychain", std::nullopt, false, State::signedOut},
        {"a locked keychain", session, true, State::unknown},
        {"a locked empty keychain", std::nullopt, true, State::unknown},
        {"an unreadable entry", QByteArray("{\"user\":{}}"), false, State::signedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<MemorySecretStore>();
        if (c.stored) {
            ASSERT_TRUE(
                pinora::testing::await(store->write(IdentityServiceClient::sessionKey, *c.stored)));
        }
        // Set only after the write above, since a store with a failure refuses writes too.
        if (c.locked)
            store->failure = lockedKeychain;
        auto restored = newClient(store);
        // Configuring alone does not settle the state; that takes restore().
        EXPECT_EQ(restored->state(), State::unknown);
        pinora::testing::await(restored->restore());
        EXPECT_EQ(restored->state(), c.state);
        EXPECT_EQ(restored->currentUserID().has_value(), c.state == State::signedIn);
        // Cleared so that the check below can read the store again.
        store->failure.reset();
        // Nothing is removed from a keychain that could not be read.
        EXPECT_EQ(
            pinora::testing::await(store->read(IdentityServiceClient::sessionKey))->has_value(),
            c.stored.has_value());
    }
}

TEST_F(IdentityClientTest, WithoutAnyKeychainServiceTheStateIsUnknown)
{
    // The tests run without a session bus unless they ask for one: no Secret Service.
    auto restored = newClient(std::make_shared<KeychainSecretStore>(QStringLiteral("PinoraTest")));
    const auto state = pinora::testing::run(restored->restore(), 20'000);
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, IdentityServiceClient::SignInState::unknown);
}

TEST_F(IdentityClientTest, ALockedKeychainLaterOnDoesNotSignOutAKnownUser)
{
    ASSERT_TRUE(signIn(*client));
    // The failure comes after the sign-in, so the client already knows its user. A failed read
    // leads to unknown only when there is no such knowledge to keep.
    secrets->failure = lockedKeychain;
    EXPECT_EQ(pinora::testing::await(client->restore()),
              IdentityServiceClient::SignInState::signedIn);
    EXPECT_EQ(client->currentUserID(), QStringLiteral("user-1"));
}

TEST_F(IdentityClientTest, SlowKeychainLeavesTheStateUnknownUntilItAnswers)
{
    const auto slow = slowKeychainHoldingASession();
    ASSERT_TRUE(slow);
    auto restored = newClient(slow);
    QSignalSpy changes(restored.get(), &IdentityServiceClient::signInStateChanged);
    auto restoring = restored->restore();
    // Gives the event loop a turn, so that a state change made too early would show up in the next
    // two checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(restored->state(), IdentityServiceClient::SignInState::unknown);
    EXPECT_TRUE(changes.isEmpty());
    slow->release();
    // wait() counts only signals emitted after it starts, so this relies on the restore finishing
    // through the event loop and not inside release().
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(restored->state(), IdentityServiceClient::SignInState::signedIn);
    EXPECT_EQ(restored->currentUserID(), QStringLiteral("user-1"));
}

TEST_F(IdentityClientTest, ASignInWhileTheKeychainIsSlowWinsOverWhatTheReadFinds)
{
    auto slow = std::make_shared<SlowSecretStore>();
    auto restored = newClient(slow);
    // The read starts before the sign-in and is answered after it. What it finds is then older
    // than the sign-in and must not replace its user.
    auto restoring = restored->restore();
    ASSERT_TRUE(signIn(*restored));
    slow->release();
    EXPECT_EQ(pinora::testing::await(std::move(restoring)),
              IdentityServiceClient::SignInState::signedIn);
    EXPECT_EQ(restored->state(), IdentityServiceClient::SignInState::signedIn);
}

TEST_F(IdentityClientTest, AFailedSignInWhileTheKeychainIsSlowLetsTheReadDecide)
{
    const auto slow = slowKeychainHoldingASession();
    ASSERT_TRUE(slow);
    auto restored = newClient(slow);
    auto restoring = restored->restore();
    // The refused sign-in falls between the start of the read and its answer. If it counted as a
    // change of user, the read would be treated as overtaken and the stored session would not be
    // taken up.
    EXPECT_FALSE(signIn(*restored, QStringLiteral("forged")));
    slow->release();
    EXPECT_EQ(pinora::testing::await(std::move(restoring)),
              IdentityServiceClient::SignInState::signedIn);
}

TEST_F(IdentityClientTest, ASignOutDuringASignInWins)
{
    // The delay keeps the sign-in's answer away until the sign-out is done. Nobody is signed in
    // yet at that point, but the sign-out still succeeds and still overtakes the pending sign-in,
    // which ends with userChanged and stores nothing.
    server.setDelay(50);
    auto signingIn = client->signIn(
        IdentityCredential::apple(QStringLiteral("apple-token"), QStringLiteral("n"), {}));
    EXPECT_TRUE(pinora::testing::await(client->signOut()));
    const Status signedIn = pinora::testing::await(std::move(signingIn));
    ASSERT_FALSE(signedIn);
    EXPECT_EQ(signedIn.error().code, IdentityErrors::userChanged);
    EXPECT_EQ(client->state(), IdentityServiceClient::SignInState::signedOut);
    EXPECT_FALSE(storedSession());
}

TEST_F(IdentityClientTest, ASignOutOverlappingARenewalOrASignInLeavesNoSessionBehind)
{
    const struct {
        const char* name;
        bool signedInFirst;
        // Starts the competing call and reports whether it succeeded, so that one loop serves both
        // rows. The client is taken by reference and must outlive the task; the loop awaits the
        // task while target is in scope.
        std::function<QCoro::Task<bool>(IdentityServiceClient&)> overlapping;
    } cases[] = {
        {"a renewal", true,
         [](IdentityServiceClient& c) -> QCoro::Task<bool> {
             auto renewing = c.idToken(true);
             const auto token = co_await std::move(renewing);
             co_return token.ok();
         }},
        {"a sign-in", false,
         [](IdentityServiceClient& c) -> QCoro::Task<bool> {
             auto signingIn = c.signIn(
                 IdentityCredential::apple(QStringLiteral("apple-token"), QStringLiteral("n"), {}));
             const Status signedIn = co_await std::move(signingIn);
             co_return signedIn.ok();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto slow = std::make_shared<SlowSecretStore>();
        // Lets the setup sign-in and the later reads through without a release(); only removals
        // are held back, from holdRemovals on.
        slow->held = false;
        auto target = newClient(slow);
        if (c.signedInFirst) {
            ASSERT_TRUE(signIn(*target));
        }
        slow->holdRemovals = true;
        // The request is on its way when the sign-out starts; its answer comes while the
        // keychain has not yet confirmed the removal.
        auto overlapping = c.overlapping(*target);
        auto signingOut = target->signOut();
        // Overtaken by the sign-out, it gets nothing.
        EXPECT_FALSE(pinora::testing::await(std::move(overlapping)));
        // Released only once the overlapping call has ended. This puts that call's answer inside
        // the sign-out and not after it.
        slow->releaseRemovals();
        EXPECT_TRUE(pinora::testing::await(std::move(signingOut)));
        EXPECT_EQ(target->state(), IdentityServiceClient::SignInState::signedOut);
        EXPECT_FALSE(
            pinora::testing::await(slow->read(IdentityServiceClient::sessionKey))->has_value());
        // The next start finds nobody signed in.
        auto next = newClient(slow);
        EXPECT_EQ(pinora::testing::await(next->restore()),
                  IdentityServiceClient::SignInState::signedOut);
    }
}

TEST_F(IdentityClientTest, CachedTokenUntilForcedThenARenewedOneKeptWithItsRefreshToken)
{
    ASSERT_TRUE(signIn(*client));
    EXPECT_EQ(*pinora::testing::await(client->idToken(false)), QStringLiteral("id-1"));
    // The cached id-1 is handed out without any renewal request.
    EXPECT_TRUE(server.requests(QStringLiteral("/v1/token")).isEmpty());

    EXPECT_EQ(*pinora::testing::await(client->idToken(true)), QStringLiteral("id-2"));
    const auto renewals = server.requests(QStringLiteral("/v1/token"));
    ASSERT_EQ(renewals.size(), 1);
    EXPECT_EQ(renewals[0].body, R"({"refreshToken":"refresh-1"})");
    // The renewal brought a new refresh token as well, so the stored session has to be replaced.
    // Otherwise the next start would go on with refresh-1.
    EXPECT_TRUE(storedSession()->contains("refresh-2"));
    EXPECT_EQ(*pinora::testing::await(client->idToken(false)), QStringLiteral("id-2"));
}

TEST_F(IdentityClientTest, ATokenAboutToRunOutIsRenewedWithoutBeingAsked)
{
    // The lifetime is the renewal margin itself, turned from milliseconds into seconds. The token
    // is thus inside the margin from the moment it is issued, and even an unforced request has to
    // renew it: id-2 comes back, not id-1.
    server.setTokenLifetime(IdentityServiceClient::renewalMarginMs / 1000);
    ASSERT_TRUE(signIn(*client));
    EXPECT_EQ(*pinora::testing::await(client->idToken(false)), QStringLiteral("id-2"));
}

TEST_F(IdentityClientTest, ConcurrentRenewalsShareOneRequest)
{
    ASSERT_TRUE(signIn(*client));
    // Keeps the first renewal under way while the second is asked for. Both callers then get id-2
    // from a single request; separate renewals would show up as two.
    server.setDelay(50);
    auto first = client->idToken(true);
    auto second = client->idToken(true);
    const auto a = pinora::testing::await(std::move(first));
    const auto b = pinora::testing::await(std::move(second));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(*a, QStringLiteral("id-2"));
    EXPECT_EQ(*b, QStringLiteral("id-2"));
    EXPECT_EQ(server.requests(QStringLiteral("/v1/token")).size(), 1);
    EXPECT_EQ(client->state(), IdentityServiceClient::SignInState::signedIn);
}

TEST_F(IdentityClientTest, ARenewalTheServiceRefusesEndsTheSession)
{
    ASSERT_TRUE(signIn(*client));
    server.revokeSessions(QStringLiteral("user-1"));
    const auto token = pinora::testing::await(client->idToken(true));
    ASSERT_FALSE(token);
    // The refused sign-in in a later test equals the same make(400, {}) although its message is
    // INVALID_IDP_RESPONSE. Equality therefore does not cover the message, which is why it is
    // compared on its own.
    EXPECT_EQ(token.error(), IdentityErrors::make(400, {}));
    EXPECT_EQ(token.error().message, QStringLiteral("TOKEN_EXPIRED"));
    EXPECT_EQ(client->state(), IdentityServiceClient::SignInState::signedOut);
    EXPECT_FALSE(storedSession());
}

TEST_F(IdentityClientTest, ARenewalThatFailsOtherwiseKeepsTheSession)
{
    ASSERT_TRUE(signIn(*client));
    const QByteArray before = *storedSession();
    // The two failures are used up in order: the first renewal gets the 503, the second a 200
    // answer without tokens, which becomes badAnswer. The third reaches the normal handler, and
    // its id-2 shows that the kept session was still good.
    server.failNext(QStringLiteral("/v1/token"), 503, "busy");
    server.failNext(QStringLiteral("/v1/token"), 200, R"({"user":{"uid":"user-1"}})");
    for (int i = 0; i < 2; ++i) {
        const auto token = pinora::testing::await(client->idToken(true));
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error().code, i == 0 ? 503 : IdentityErrors::badAnswer);
        EXPECT_EQ(client->state(), IdentityServiceClient::SignInState::signedIn);
        EXPECT_EQ(*storedSession(), before);
    }
    EXPECT_EQ(*pinora::testing::await(client->idToken(true)), QStringLiteral("id-2"));
}

TEST_F(IdentityClientTest, OnlyTheServicesRefusalOfTheRefreshTokenEndsTheSession)
{
    // Status 400 alone does not end a session; the message in the body decides. TOKEN_EXPIRED and
    // the three after it end it, while INVALID_JSON or plain text under the same 400 leave it, as
    // do the 403, 408 and 429 rows. Ending it on those would sign users out because of a proxy or
    // a rate limit.
    const struct {
        int status;
        QByteArray body;
        bool ends;
    } cases[] = {
        {400, identityRefusal(QStringLiteral("TOKEN_EXPIRED")), true},
        {400, identityRefusal(QStringLiteral("INVALID_REFRESH_TOKEN")), true},
        {400, identityRefusal(QStringLiteral("USER_DISABLED")), true},
        {400, identityRefusal(QStringLiteral("USER_NOT_FOUND")), true},
        {400, identityRefusal(QStringLiteral("INVALID_JSON")), false},
        {400, "bad request", false},
        {403, identityRefusal(QStringLiteral("API_KEY_INVALID")), false},
        {403, "<html>proxy says no</html>", false},
        {408, "", false},
        {429, identityRefusal(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Several rows share a status, so the body is needed to tell which one failed.
        SCOPED_TRACE(c.body.toStdString());
        // Each row gets its own store and client, so a session ended by one row cannot affect the
        // next.
        auto store = std::make_shared<MemorySecretStore>();
        auto target = newClient(store);
        ASSERT_TRUE(signIn(*target));
        server.failNext(QStringLiteral("/v1/token"), c.status, c.body);
        const auto token = pinora::testing::await(target->idToken(true));
        ASSERT_FALSE(token);
        EXPECT_EQ(token.error().code, c.status);
        EXPECT_EQ(target->state(), c.ends ? IdentityServiceClient::SignInState::signedOut
                                          : IdentityServiceClient::SignInState::signedIn);
        EXPECT_EQ(
            pinora::testing::await(store->read(IdentityServiceClient::sessionKey))->has_value(),
            !c.ends);
        // A kept session must also still work. failNext covered one request only, so this renewal
        // gets the server's normal answer.
        if (!c.ends) {
            EXPECT_TRUE(pinora::testing::await(target->idToken(true)));
        }
    }
}

TEST_F(IdentityClientTest, RefusedOrUnkeptSignInsChangeNothing)
{
    QSignalSpy changes(client.get(), &IdentityServiceClient::signInStateChanged);
    const Status refused = signIn(*client, QStringLiteral("forged"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), IdentityErrors::make(400, {}));
    EXPECT_EQ(refused.error().message, QStringLiteral("INVALID_IDP_RESPONSE"));

    secrets->failure = lockedKeychain;
    // The server accepts this sign-in, but the session cannot be stored. The client then reports
    // the store's error and takes up no user, so it is never signed in with a session that the
    // next start could not find.
    const Status unkept = signIn(*client);
    ASSERT_FALSE(unkept);
    EXPECT_EQ(unkept.error(), lockedKeychain);
    EXPECT_FALSE(client->currentUser());
    EXPECT_TRUE(changes.isEmpty());
    // Also shows that the token from the dropped answer was not kept in memory.
    EXPECT_FALSE(pinora::testing::await(client->idToken(false)));
}

TEST_F(IdentityClientTest, HostileAnswersToASignInAreErrorsAndSignNobodyIn)
{
    // The oversized row, 2 MiB of spaces, fails in the http layer with that layer's own code.
    // Answers with status 200 but unusable content give badAnswer: an empty token or a lifetime of
    // 0 counts as unusable just like a missing user. A refusal without the service's envelope
    // keeps its HTTP status, here 500, as the code.
    const struct {
        const char* name;
        int status;
        QByteArray body;
        qint64 code;
    } cases[] = {
        {"oversized", 200, QByteArray(2 * 1024 * 1024, ' '), http::errors::bodyTooLarge},
        {"not JSON", 200, "<html>", IdentityErrors::badAnswer},
        {"no user", 200, R"({"idToken":"i","refreshToken":"r","expiresIn":60})",
         IdentityErrors::badAnswer},
        {"empty token", 200,
         R"({"user":{"uid":"u"},"idToken":"","refreshToken":"r","expiresIn":60})",
         IdentityErrors::badAnswer},
        {"no lifetime", 200,
         R"({"user":{"uid":"u"},"idToken":"i","refreshToken":"r","expiresIn":0})",
         IdentityErrors::badAnswer},
        {"refusal without envelope", 500, "oops", 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.failNext(QStringLiteral("/v1/accounts/signIn"), c.status, c.body);
        const Status status = signIn(*client);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().code, c.code);
        EXPECT_FALSE(client->currentUser());
        EXPECT_FALSE(storedSession());
    }
}

TEST_F(IdentityClientTest, SignOutForgetsTheSessionUnlessTheKeychainRefuses)
{
    ASSERT_TRUE(signIn(*client));
    secrets->failure = lockedKeychain;
    // The removal is refused, so the client stays signed in. Reporting signedOut here would be
    // undone at the next start, which would find the session still stored.
    EXPECT_FALSE(pinora::testing::await(client->signOut()));
    EXPECT_EQ(client->state(), IdentityServiceClient::SignInState::signedIn);
    // Must come before storedSession(), which would otherwise give nullopt for the failed read.
    secrets->failure.reset();
    EXPECT_TRUE(storedSession());

    EXPECT_TRUE(pinora::testing::await(client->signOut()));
    EXPECT_EQ(client->state(), IdentityServiceClient::SignInState::signedOut);
    EXPECT_FALSE(storedSession());
    const auto token = pinora::testing::await(client->idToken(true));
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().code, IdentityErrors::noUser);
}

TEST(IdentityClientUnconfigured, DoesNothingAndRefusesEverything)
{
    auto secrets = std::make_shared<MemorySecretStore>();
    IdentityServiceClient client(secrets, std::make_shared<http::Session>());
    pinora::testing::await(client.restore());
    EXPECT_EQ(client.state(), IdentityServiceClient::SignInState::unknown);
    const Status signedIn = pinora::testing::await(
        client.signIn(IdentityCredential::google(QStringLiteral("g"), QStringLiteral("a"))));
    ASSERT_FALSE(signedIn);
    // Nobody is signed in either, so getting notConfigured here and below, and not noUser, shows
    // that the configuration is checked first.
    EXPECT_EQ(signedIn.error().code, IdentityErrors::notConfigured);
    const auto token = pinora::testing::await(client.idToken(false));
    ASSERT_FALSE(token);
    EXPECT_EQ(token.error().code, IdentityErrors::notConfigured);
}
