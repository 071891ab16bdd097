/*
 * Tests the token provider that sits between the identity client and the API client and decides
 * whether a token may be handed out. The table test and the pass-through test use a scripted
 * identity client, while the last test joins the real identity and API clients to two fake
 * servers. The owner of the local data is stored outside these objects and outlives a test, so
 * each test sets it through recordOwner and resets it to none at the end.
 */
#include "IdentityTokenAuth.h"
#include "APIClient.h"
#include "AppGroup.h"
#include "AwaitTask.h"
#include "FakeBackend.h"
#include "FakeIdentityServer.h"
#include "IdentityServiceClient.h"
#include "LocalFiles.h"
#include "MemorySecretStore.h"
#include "SyncPreferences.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// The identity client as the token provider sees it.
class ScriptedIdentity : public IdentityClient {
public:
    bool configured = true;
    std::optional<QString> user = QStringLiteral("user-1");
    // While set, idToken returns it in place of a token, after logging the call.
    std::optional<Error> failure;
    // Holds the forceRefresh flag of each idToken call in order. An empty list shows that the
    // provider refused without asking for a token.
    QList<bool> calls;

    bool hasDefaultApp() const override { return configured; }
    Status useUserAccessGroup(const QString&) override { return {}; }
    void configureDefaultApp() override { configured = true; }
    std::optional<QString> currentUserID() const override { return user; }
    QCoro::Task<Result<QString>> idToken(bool forceRefresh) override
    {
        calls.append(forceRefresh);
        if (failure)
            co_return Error(*failure);
        // The two texts differ so that a test can tell from the token alone which flag arrived.
        co_return QString(forceRefresh ? QStringLiteral("fresh") : QStringLiteral("cached"));
    }
};

// With none there is no recorded owner; with unreadable there is a marker, but reading it fails.
// The provider treats the two differently.
enum class Owner { none, sameUser, otherUser, differsInCase, unreadable };

// A failed ASSERT leaves only this function, not the test that called it, and ASSERT needs the
// function to return void.
void recordOwner(Owner owner)
{
    // Clears what an earlier row or test recorded, so each case starts from the same point.
    ASSERT_TRUE(SyncPreferences::setLocalDataOwner(std::nullopt));
    switch (owner) {
    case Owner::none:
        return;
    case Owner::sameUser:
        ASSERT_TRUE(SyncPreferences::setLocalDataOwner(QStringLiteral("user-1")));
        return;
    case Owner::otherUser:
        ASSERT_TRUE(SyncPreferences::setLocalDataOwner(QStringLiteral("user-2")));
        return;
    case Owner::differsInCase:
        ASSERT_TRUE(SyncPreferences::setLocalDataOwner(QStringLiteral("USER-1")));
        return;
    case Owner::unreadable: {
        // A marker that is no UTF-8 text cannot be read as an owner.
        ASSERT_TRUE(SyncPreferences::setLocalDataOwner(QStringLiteral("x")));
        const QString path =
            QDir(*AppGroup::containerPath()).filePath(SyncPreferences::localDataOwnerFileName);
        // The byte 0xC3 opens a two-byte UTF-8 sequence, and the second byte is missing, so the
        // content is not valid text. It replaces the valid marker written just above.
        ASSERT_TRUE(LocalFiles::writeAtomically(path, QByteArray("\xC3", 1)));
        // Confirms the setup: if this read succeeded, the rows for an unreadable owner would be
        // testing something else.
        ASSERT_FALSE(SyncPreferences::readLocalDataOwner());
        return;
    }
    }
}

} // namespace

TEST(IdentityTokenAuth, RefusalsAndTokensByIdentityStateAndOwner)
{
    // Missing configuration is reported ahead of a missing user, as the second row shows. With the
    // check on, data without an owner is open to the signed-in user, but a recorded owner must
    // match exactly: USER-1 is not user-1. An unreadable marker is refused like a foreign one,
    // since it cannot show whose data this is. With the check off, the marker has no influence.
    const struct {
        const char* name;
        bool configured;
        std::optional<QString> user;
        bool ownerCheck;
        Owner owner;
        std::optional<QString> refusal; // empty: a token
    } cases[] = {
        {"not configured", false, QStringLiteral("user-1"), true, Owner::none,
         QStringLiteral("auth_not_configured")},
        {"not configured, nobody", false, std::nullopt, false, Owner::none,
         QStringLiteral("auth_not_configured")},
        {"nobody signed in", true, std::nullopt, true, Owner::none,
         QStringLiteral("auth_required")},
        {"nobody, no check", true, std::nullopt, false, Owner::none,
         QStringLiteral("auth_required")},
        {"no owner yet", true, QStringLiteral("user-1"), true, Owner::none, std::nullopt},
        {"own data", true, QStringLiteral("user-1"), true, Owner::sameUser, std::nullopt},
        {"another owner", true, QStringLiteral("user-1"), true, Owner::otherUser,
         QStringLiteral("auth_required")},
        {"owner differs in case", true, QStringLiteral("user-1"), true, Owner::differsInCase,
         QStringLiteral("auth_required")},
        {"owner unreadable", true, QStringLiteral("user-1"), true, Owner::unreadable,
         QStringLiteral("auth_required")},
        {"another owner, no check", true, QStringLiteral("user-1"), false, Owner::otherUser,
         std::nullopt},
        {"owner unreadable, no check", true, QStringLiteral("user-1"), false, Owner::unreadable,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recordOwner(c.owner);
        auto identity = std::make_shared<ScriptedIdentity>();
        identity->configured = c.configured;
        identity->user = c.user;
        IdentityTokenAuth auth(identity, c.ownerCheck);
        const auto token = pinora::testing::await(auth.idToken(false));
        if (c.refusal) {
            ASSERT_FALSE(token);
            // api() is null for other kinds of error, so it is checked before the fields are read.
            ASSERT_NE(token.error().api(), nullptr);
            EXPECT_EQ(token.error().api()->code, *c.refusal);
            // These refusals are made locally, with no HTTP answer behind them, and carry -1 as
            // the status.
            EXPECT_EQ(token.error().api()->httpStatus, -1);
            EXPECT_FALSE(token.error().api()->estimatedEndAt);
            EXPECT_TRUE(identity->calls.isEmpty());
        } else {
            ASSERT_TRUE(token);
            EXPECT_EQ(*token, QStringLiteral("cached"));
        }
    }
    // Leaves no owner behind for tests that run later in the same process.
    recordOwner(Owner::none);
}

TEST(IdentityTokenAuth, PassesTheRefreshFlagAndTheIdentityErrorThroughUnchanged)
{
    recordOwner(Owner::sameUser);
    auto identity = std::make_shared<ScriptedIdentity>();
    IdentityTokenAuth auth(identity, true);
    EXPECT_EQ(*pinora::testing::await(auth.idToken(true)), QStringLiteral("fresh"));
    EXPECT_EQ(identity->calls, QList<bool>{true});

    identity->failure = Error{IdentityErrors::domain, 503, QStringLiteral("busy")};
    const auto token = pinora::testing::await(auth.idToken(false));
    ASSERT_FALSE(token);
    // A failure of the identity client arrives through other(), not api(), so a caller can tell it
    // from the provider's own refusals.
    ASSERT_NE(token.error().other(), nullptr);
    EXPECT_EQ(*token.error().other(), *identity->failure);
    recordOwner(Owner::none);
}

// The backend refuses the first token; the client asks for a fresh one, which the
// identity service renews, and the request goes through with it.
TEST(IdentityTokenAuth, BackendRetryAfter401GetsARenewedIdentityToken)
{
    pinora::testing::FakeIdentityServer identityServer;
    ASSERT_TRUE(identityServer.start());
    identityServer.addAccount(IdentityUser::appleProviderID, QStringLiteral("apple-token"),
                              QJsonObject{{QStringLiteral("uid"), QStringLiteral("user-1")}});
    pinora::testing::FakeBackend backend;
    ASSERT_TRUE(backend.start());
    // The sign-in below yields id-1, so the backend refuses the first request and accepts one only
    // after a renewal.
    backend.setValidTokens({QStringLiteral("id-2")});

    auto session = std::make_shared<http::Session>();
    auto identity =
        std::make_shared<IdentityServiceClient>(std::make_shared<MemorySecretStore>(), session);
    identity->configure({identityServer.endpoint(), pinora::testing::FakeIdentityServer::apiKey,
                         std::nullopt, std::nullopt});
    ASSERT_TRUE(pinora::testing::await(identity->signIn(
        IdentityCredential::apple(QStringLiteral("apple-token"), QStringLiteral("n"), {}))));
    // The provider is built with the owner check on. A marker for another user would stop the sync
    // before any request reached the backend.
    recordOwner(Owner::sameUser);

    const APIClient client(std::make_shared<IdentityTokenAuth>(identity, true), backend.baseURL(),
                           QStringLiteral("ios-device"), session, {60, true});
    const auto page = pinora::testing::await(client.sync(0, 50));
    ASSERT_TRUE(page) << page.error().description().toStdString();
    const auto requests = backend.requests(QStringLiteral("/v1/sync"));
    // One refused request and one retry. The changed header shows that the retry asked for a
    // forced refresh, as an unforced request would have given the cached id-1 again.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer id-1");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer id-2");
    recordOwner(Owner::none);
}
