#include "AccountSignOut.h"
#include "AwaitTask.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Folder.h"
#include "L10n.h"
#include "MemoryDefaultsSuite.h"
#include "ModelContext.h"
#include "SignOutCoordinator.h"
#include "SyncPreferences.h"
#include "TestSupport.h"
#include "support/ContainerFixtures.h"

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

const QString alice = QStringLiteral("alice");

// One saved card in a store on disk, the sign-out coordinator over it, and a sign-out
// whose identity step answers as the test says and whose steps are recorded in order.
class SignOut : public ::testing::Test {
protected:
    SignOut()
        : context(openContext()), images(makeTempDir(QStringLiteral("blobs"))),
          store(*context, images), coordinator(store, progress, [] {})
    {
        auto folder = Folder::make(QStringLiteral("Work"), 0);
        context->insert(folder);
        context->insert(
            ClipCard::make(QStringLiteral("Note"), QStringLiteral("kept"), ClipType::text, folder));
        EXPECT_TRUE(context->save().ok());
    }

    static std::unique_ptr<ModelContext> openContext()
    {
        ModelConfiguration configuration;
        configuration.url = makeTempDir(QStringLiteral("store")) + QStringLiteral("/clips.store");
        auto container = ClipStore::makeContainer(configuration);
        if (!container)
            std::abort();
        return std::make_unique<ModelContext>(*container);
    }

    AccountSignOut command()
    {
        AccountSignOut::Sync sync;
        sync.beginSignOut = [this](const QString& id) {
            steps << QStringLiteral("begin");
            return coordinator.begin(id);
        };
        sync.cancelSignOut = [this](const QString& id) {
            steps << QStringLiteral("cancel");
            coordinator.cancel(id);
        };
        sync.resetLocalDataAfterSignOut = [this]() -> QCoro::Task<void> {
            steps << QStringLiteral("reset");
            auto resetting = coordinator.resetAfterSignOut();
            co_await resetting;
        };
        sync.isBackendReachable = [this] { return reachable; };
        sync.pushRound = [this]() -> QCoro::Task<void> {
            steps << QStringLiteral("push");
            co_return;
        };
        sync.unpushedCardCount = [this]() -> std::optional<qint64> { return unpushed; };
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
    bool reachable = true;
    std::optional<qint64> unpushed = 0;
};

} // namespace

TEST_F(SignOut, ARefusedIdentitySignOutIsUndoneAndKeepsEveryCard)
{
    identityRefusal = SignInError(Error{QStringLiteral("secrets"), 9, QStringLiteral("locked")});
    const auto outcome = await(command().run(alice));
    EXPECT_EQ(outcome, AccountSignOut::Outcome::failed);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("begin"), QStringLiteral("deregister"),
                                  QStringLiteral("identity"), QStringLiteral("cancel"),
                                  QStringLiteral("register")}));
    EXPECT_EQ(cardCount(), 1);
    EXPECT_FALSE(coordinator.isResetting());
    EXPECT_EQ(*SyncPreferences::readPendingSignOut(), std::nullopt);
}

TEST_F(SignOut, ASuccessfulIdentitySignOutDeletesTheLocalData)
{
    const auto outcome = await(command().run(alice));
    EXPECT_EQ(outcome, AccountSignOut::Outcome::signedOut);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("begin"), QStringLiteral("deregister"),
                                  QStringLiteral("identity"), QStringLiteral("reset")}));
    EXPECT_EQ(cardCount(), 0);
}

TEST_F(SignOut, ASecondSignOutWhileOneIsPendingDoesNotBegin)
{
    ASSERT_TRUE(coordinator.begin(alice));
    steps.clear();
    EXPECT_EQ(await(command().run(alice)), std::nullopt);
    EXPECT_EQ(steps, QStringList{QStringLiteral("begin")});
    EXPECT_EQ(cardCount(), 1);
}

TEST_F(SignOut, PreparationPushesWhenReachableAndTheConfirmationCountsWhatIsLeft)
{
    l10n::setTable(
        {{QStringLiteral("account.signOut.message"), QStringLiteral("plain")},
         {QStringLiteral("account.signOut.message.unknown"), QStringLiteral("unknown")},
         {QStringLiteral("account.signOut.message.unpushed %lld"), QStringLiteral("%lld left")}});
    const struct {
        bool reachable;
        std::optional<qint64> unpushed;
        const char* pushes;
        const char* message;
    } cases[] = {
        {true, 0, "push", "plain"},
        {false, 3, "", "3 left"},
        {true, std::nullopt, "push", "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        steps.clear();
        reachable = c.reachable;
        unpushed = c.unpushed;
        const auto count = await(command().prepare());
        EXPECT_EQ(steps.join(QString()), QString::fromLatin1(c.pushes));
        EXPECT_EQ(AccountSignOut::confirmationMessage(count), QString::fromLatin1(c.message));
    }
    l10n::setTable({});
}
