/*
 * Checks that the account store mirrors the user of the identity client and tells its owner only
 * when the user ID changes. The store does nothing until start is called; after that, sign-ins and
 * sign-outs go through the identity client, whose signals update the store. Two kinds of listener
 * are kept apart: userChanged fires for any change of the user, while the hook fires for a new ID
 * or for none. The last test shows that the account stays unknown until the stored session has
 * been read.
 */
#include "AccountFixture.h"
#include "SlowSecretStore.h"

#include <QSignalSpy>

using namespace pinora;
using namespace pinora::testing;

namespace {

// Records each hook call in order; start is left to the tests, so that they can also look at the
// store before it.
class AccountStore : public AccountFixture {
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        store.setOnUserIDChange([this](const std::optional<QString>& id) { hookCalls << id; });
    }

    void signInWithApple()
    {
        // The callback has to come between starting and awaiting, since the task waits for it. The
        // ASSERTs leave only this helper, so a test that uses it goes on and checks the store
        // itself.
        auto signingIn = store.signInWithApple();
        ASSERT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token"))));
        ASSERT_EQ(await(std::move(signingIn)), std::nullopt);
    }

    // An empty entry stands for "signed out", so the list shows both which IDs were reported and
    // how often.
    QList<std::optional<QString>> hookCalls;
};

} // namespace

TEST_F(AccountStore, EveryCommandBeforeStartIsNotConfiguredAndTouchesNothing)
{
    const auto notConfigured = [](const std::optional<SignInError>& error) {
        return error && error->auth() && error->auth()->kind == AuthError::Kind::notConfigured;
    };
    EXPECT_TRUE(notConfigured(await(store.signInWithApple())));
    EXPECT_TRUE(notConfigured(await(store.signInWithGoogle())));
    EXPECT_TRUE(notConfigured(await(store.signOut())));
    // The refusal comes before the Google flow is touched, and no browser was opened either.
    EXPECT_EQ(googleFlow.signOuts, 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(store.isIdentityConfigured());
}

TEST_F(AccountStore, FollowsTheIdentityUserAndCallsTheHookOnlyForANewUserID)
{
    store.start();
    auto restoring = identity.restore();
    await(std::move(restoring));
    ASSERT_TRUE(store.isAccountKnown());
    // Created after the restore, so the counts below begin with the first sign-in.
    QSignalSpy userChanges(&store, &AuthStore::userChanged);

    signInWithApple();
    ASSERT_TRUE(store.user());
    EXPECT_EQ(store.user()->uid, QStringLiteral("user-1"));
    EXPECT_EQ(store.user()->signInMethod, AccountSignInMethod::apple);
    EXPECT_EQ(hookCalls, (QList<std::optional<QString>>{QStringLiteral("user-1")}));
    EXPECT_EQ(userChanges.count(), 1);

    // The same user with a new e-mail: observers hear of it, the owner hook does not.
    QJsonObject renamed = appleUserRecord();
    // The uid stays the same and only the e-mail differs, so userChanged rises to 2 while the hook
    // stays at one call.
    renamed[QStringLiteral("email")] = QStringLiteral("ada@new.example");
    server.addAccount(IdentityUser::appleProviderID, QStringLiteral("apple-token-2"), renamed);
    auto again = store.signInWithApple();
    ASSERT_TRUE(apple->handleCallback(callback(QStringLiteral("id_token=apple-token-2"))));
    ASSERT_EQ(await(std::move(again)), std::nullopt);
    EXPECT_EQ(store.user()->email, QStringLiteral("ada@new.example"));
    EXPECT_EQ(userChanges.count(), 2);
    EXPECT_EQ(hookCalls.size(), 1);

    // Signing out reaches the hook once, however often the identity client reports it.
    EXPECT_EQ(await(store.signOut()), std::nullopt);
    // Emitted by hand to repeat a state the store already knows; the hook list must not grow a
    // second empty entry.
    emit identity.signInStateChanged();
    EXPECT_FALSE(store.isSignedIn());
    // Signing out also ends the Google session, even though this user came in through Apple.
    EXPECT_EQ(googleFlow.signOuts, 1);
    EXPECT_EQ(hookCalls, (QList<std::optional<QString>>{QStringLiteral("user-1"), std::nullopt}));
}

TEST_F(AccountStore, ARefusedSignOutKeepsTheUserAndTheGoogleSession)
{
    store.start();
    signInWithApple();
    // From here on the secret store fails, so the stored session cannot be removed and the
    // sign-out has to be refused.
    secrets->failure = Error{SecretStore::errorDomain, 9, QStringLiteral("locked")};
    const std::optional<SignInError> refused = await(store.signOut());
    ASSERT_TRUE(refused && refused->other());
    EXPECT_EQ(refused->other()->domain, SecretStore::errorDomain);
    EXPECT_TRUE(store.isSignedIn());
    // The Google session is ended only after the identity client has signed out; the other order
    // would leave a refused sign-out half done.
    EXPECT_EQ(googleFlow.signOuts, 0);
    EXPECT_EQ(hookCalls.size(), 1);
}

TEST(AccountStoreAtStart, AKeychainThatHasNotAnsweredLeavesTheAccountUnknownNotSignedOut)
{
    FakeIdentityServer server;
    ASSERT_TRUE(server.start());
    server.addAccount(IdentityUser::appleProviderID, QStringLiteral("apple-token"),
                      appleUserRecord());
    const IdentityOptions options{server.endpoint(), FakeIdentityServer::apiKey, std::nullopt,
                                  std::nullopt};

    // A session kept by an earlier run.
    auto keychain = std::make_shared<SlowSecretStore>();
    {
        // This pointer shares ownership of the slow store but points at its inner one, so the
        // earlier client writes the session without being held up.
        IdentityServiceClient earlier(std::shared_ptr<SecretStore>(keychain, &keychain->inner),
                                      std::make_shared<http::Session>());
        earlier.configure(options);
        ASSERT_TRUE(
            await(earlier.signIn(IdentityCredential::apple(QStringLiteral("apple-token"),
                                                           QStringLiteral("nonce"), std::nullopt)))
                .ok());
    }

    // The new client reads through the slow store itself, so its restore stays pending until
    // release is called.
    IdentityServiceClient identity(keychain, std::make_shared<http::Session>());
    identity.configure(options);
    ScriptedGoogleFlow flow;
    GoogleAccountSignInService google{{flow, identity, [] { return true; }}};
    AppleWebSignInService apple(
        {identity, [] { return AppleWebConfiguration{}; }, [](const QUrl&) { return false; }});
    AuthStore store({identity, apple, google, flow});
    QList<std::optional<QString>> hookCalls;
    store.setOnUserIDChange([&](const std::optional<QString>& id) { hookCalls << id; });
    QSignalSpy known(&store, &AuthStore::isAccountKnownChanged);

    // Only started, not awaited: awaiting before the release would wait for an answer that nothing
    // has set free yet.
    auto restoring = identity.restore();
    store.start();
    EXPECT_TRUE(store.isIdentityConfigured());
    EXPECT_FALSE(store.isAccountKnown());
    EXPECT_FALSE(store.isSignedIn());
    // The hook has heard nothing, not even an empty ID, which its owner would take for a sign-out.
    EXPECT_TRUE(hookCalls.isEmpty());

    keychain->release();
    await(std::move(restoring));
    EXPECT_TRUE(store.isAccountKnown());
    EXPECT_EQ(known.count(), 1);
    EXPECT_EQ(store.userID(), QStringLiteral("user-1"));
    // The first report is the restored user, with no signed-out report before it.
    EXPECT_EQ(hookCalls, (QList<std::optional<QString>>{QStringLiteral("user-1")}));
}
