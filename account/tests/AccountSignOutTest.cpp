/*
 * Checks the order of steps in a sign-out and what happens to the local cards when it succeeds, is
 * refused or can't begin. The sign-out under test runs against a real coordinator and a card store
 * on disk; its hooks write their names to a shared list before they act. Tests set the identity
 * answer or the unpushed count first, then run the command and compare the list.
 */
#include "AccountSignOut.h"
#include "AwaitTask.h"
#include "ClipCard.h"
#include "Folder.h"
#include "L10n.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SignOutCoordinator.h"
#include "SyncPreferences.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"
#include "support/MemoryStore.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

const QString alice = QStringLiteral("alice");

// One saved card in a store on disk, the sign-out coordinator over it, and a sign-out
// whose identity step answers as the test says and whose steps are recorded in order.
class SignOut : public ::testing::Test {
protected:
    // The store takes the context and images, and the coordinator takes the store and progress, so
    // the members must stay declared in that order. The card is saved before a test starts, so a
    // count of 1 means it was kept and 0 that the reset deleted it.
    SignOut()
        : context(diskContext()), images(makeTempDir(QStringLiteral("blobs"))),
          store(*context, images), coordinator(store, progress, [] {})
    {
        auto folder = Folder::make(QStringLiteral("Work"), 0);
        context->insert(folder);
        context->insert(
            ClipCard::make(QStringLiteral("Note"), QStringLiteral("kept"), ClipType::text, folder));
        EXPECT_TRUE(context->save().ok());
    }

    // Each call builds a new command whose hooks point back into the fixture, so the recorded
    // steps and the coordinator's state carry over from one command to the next.
    AccountSignOut command()
    {
        AccountSignOut::Sync sync;
        sync.beginSignOut = [this](const QString& id) {
            steps << QStringLiteral("begin");
            // The coordinator's own answer is returned, so a begin it turns down reaches the
            // command as such.
            return coordinator.begin(id);
        };
        sync.cancelSignOut = [this](const QString& id) {
            steps << QStringLiteral("cancel");
            return coordinator.cancel(id);
        };
        sync.resetLocalDataAfterSignOut = [this]() -> QCoro::Task<void> {
            steps << QStringLiteral("reset");
            auto resetting = coordinator.resetAfterSignOut();
            co_await resetting;
        };
        sync.pushBeforeSignOut = [this]() -> QCoro::Task<std::optional<qint64>> {
            steps << QStringLiteral("push");
            co_return unpushed;
        };
        PushRegistration push{[this]() -> QCoro::Task<void> {
                                  steps << QStringLiteral("deregister");
                                  co_return;
                              },
                              [this]() -> QCoro::Task<void> {
                                  steps << QStringLiteral("register");
                                  co_return;
                              }};
        return AccountSignOut(
            sync,
            [this]() -> QCoro::Task<std::optional<SignInError>> {
                steps << QStringLiteral("identity");
                // No value means the identity sign-out succeeded; an error means it was refused.
                co_return identityRefusal;
            },
            push);
    }

    qint64 cardCount() { return *context->fetchCount(FetchDescriptor<ClipCard>()); }

    FreshContainer container;
    std::unique_ptr<ModelContext> context;
    ImageStore images;
    ClipLocalStore store;
    MemoryDefaultsSuite progress;
    SignOutCoordinator coordinator;
    QStringList steps;
    std::optional<SignInError> identityRefusal;
    std::optional<qint64> unpushed = 0;
};

} // namespace

TEST_F(SignOut, ARefusedIdentitySignOutIsUndoneAndKeepsEveryCard)
{
    identityRefusal = SignInError(Error{QStringLiteral("secrets"), 9, QStringLiteral("locked")});
    // The temporary command lives until the end of the full expression, and so until await has
    // returned.
    const auto outcome = await(command().run(alice));
    EXPECT_EQ(outcome, AccountSignOut::Outcome::failed);
    // The undo follows the refusal: first the pending sign-out is cancelled, then the push
    // registration is restored. "reset" must not appear, since it would delete the cards.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("begin"), QStringLiteral("deregister"),
                                  QStringLiteral("identity"), QStringLiteral("cancel"),
                                  QStringLiteral("register")}));
    EXPECT_EQ(cardCount(), 1);
    EXPECT_FALSE(coordinator.isResetting());
    // With the pending mark gone, nothing remembers this sign-out as unfinished.
    EXPECT_EQ(*SyncPreferences::readPendingSignOut(), std::nullopt);
}

TEST_F(SignOut, ASuccessfulIdentitySignOutDeletesTheLocalData)
{
    const auto outcome = await(command().run(alice));
    EXPECT_EQ(outcome, AccountSignOut::Outcome::signedOut);
    // On success the push registration stays withdrawn, so neither "cancel" nor "register"
    // appears. The reset comes after the identity step, because deleted cards could not be brought
    // back if the identity were then refused.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("begin"), QStringLiteral("deregister"),
                                  QStringLiteral("identity"), QStringLiteral("reset")}));
    EXPECT_EQ(cardCount(), 0);
}

TEST_F(SignOut, ASecondSignOutWhileOneIsPendingDoesNotBegin)
{
    // Called on the coordinator directly, past the recording hooks, to leave a sign-out pending
    // before the command runs.
    ASSERT_TRUE(await(coordinator.begin(alice)));
    steps.clear();
    // No outcome at all, as opposed to `failed`, tells the caller that this run never began. It
    // must not cancel either, since that would withdraw the sign-out already pending.
    EXPECT_EQ(await(command().run(alice)), std::nullopt);
    EXPECT_EQ(steps, QStringList{QStringLiteral("begin")});
    EXPECT_EQ(cardCount(), 1);
}

TEST_F(SignOut, TheConfirmationCountsTheCardsLeftAfterThePushBeforeSignOut)
{
    l10n::setTable(
        {{QStringLiteral("account.signOut.message"), QStringLiteral("plain")},
         {QStringLiteral("account.signOut.message.unknown"), QStringLiteral("unknown")},
         {QStringLiteral("account.signOut.message.unpushed %lld"), QStringLiteral("%lld left")}});
    const struct {
        std::optional<qint64> unpushed;
        const char* message;
    } cases[] = {{0, "plain"}, {3, "3 left"}, {std::nullopt, "unknown"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        steps.clear();
        unpushed = c.unpushed;
        const auto count = await(command().prepare());
        // Preparing only pushes. Nothing has begun yet, so a user who declines the confirmation
        // leaves nothing to undo.
        EXPECT_EQ(steps, QStringList{QStringLiteral("push")});
        EXPECT_EQ(AccountSignOut::confirmationMessage(count), QString::fromLatin1(c.message));
    }
    // The table outlives this test, so the default one is put back for later tests, or an empty
    // one if it can't be read. The loop uses EXPECT, which doesn't return on failure, so this line
    // is still reached.
    l10n::setTable(l10n::readTable(l10n::defaultTablePath()).value_or(QHash<QString, QString>()));
}
