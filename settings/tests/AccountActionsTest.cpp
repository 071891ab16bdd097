/*
 * Drives the settings view model's account side against a fake account store and a stub sync
 * engine, with no window. The fixture hands the model coroutine callbacks, and three of them stop
 * at gates the test opens, so a sign-out can be examined at each stage: the count, then the
 * identity's answer, then the local reset. The callbacks read the fixture's flags when they run,
 * so a test sets a flag before opening the gate in front of it. An opened gate stays open, so a
 * second sign-out in the same test passes it without waiting.
 */
#include "AwaitTask.h"
#include "FakeAccount.h"
#include "Gate.h"
#include "L10n.h"
#include "SettingsViewModel.h"
#include "StubSyncEngine.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;
using namespace pinora::testing;

namespace {

// The one code in the table below that turns a reset without a user into cleanupFailed; reset()
// reports the same code when it plays a failure.
const QString localStore = QStringLiteral("local_store");

struct StateCase {
    bool hasUser;
    bool resetting;
    std::optional<QString> code;
    AccountState state;
};

// The rows fix the precedence: a user outranks everything, then comes the reset, and the code
// counts only during a reset without a user. So local_store with no reset running is plain
// signedOut, and network during a reset is still signingOut.
TEST(AccountStatesTest, DerivedFromTheUserAndTheReset)
{
    const StateCase cases[] = {
        {true, false, std::nullopt, AccountState::signedIn},
        // A sign-out has begun but the identity still holds the user.
        {true, true, std::nullopt, AccountState::signedIn},
        {true, true, localStore, AccountState::signedIn},
        {false, true, std::nullopt, AccountState::signingOut},
        {false, true, QStringLiteral("network"), AccountState::signingOut},
        {false, true, localStore, AccountState::cleanupFailed},
        {false, false, localStore, AccountState::signedOut},
        {false, false, std::nullopt, AccountState::signedOut},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(AccountStates::derive(c.hasUser, c.resetting, c.code), c.state)
            << c.hasUser << c.resetting << c.code.value_or(QStringLiteral("none")).toStdString();
}

// The settings' account state over the account store, signed in as Ann, and a stub
// engine; a sign-out whose steps wait for the test: the count of unpushed cards, the
// identity's answer and the local reset.
class AccountActions : public ::testing::Test {
protected:
    // The account signs in before the model is built, so each test starts with a model that finds
    // u-1 already there. If an assertion fails here, googletest skips the test body, so no test
    // runs with a null model.
    void SetUp() override
    {
        ASSERT_TRUE(account.start());
        ASSERT_TRUE(signIn());
        model = std::make_unique<SettingsViewModel>(services());
    }

    // The uid is fixed and only the address varies, because the identity test needs the same user
    // without an address and with an empty one.
    bool signIn(const std::optional<QString>& email = QStringLiteral("ann@example.com"))
    {
        return account.signIn(QStringLiteral("u-1"), email);
    }

    // The callbacks capture the fixture and not the model, so a sign-out already under way can go
    // on after the model is destroyed.
    SettingsViewModel::Services services()
    {
        SettingsViewModel::Services s;
        s.auth = &account.store;
        s.sync = &sync;
        s.setAutoSync = [this](bool enabled) { sync.setAutoSync(enabled); };
        AccountSignOut::Sync steps;
        // The id is noted before the answer is decided, so a refused attempt shows up in begun
        // too.
        steps.beginSignOut = [this](const QString& id) -> QCoro::Task<bool> {
            begun << id;
            if (!beginAllowed)
                co_return false;
            sync.setResetting(true);
            co_return true;
        };
        // Undoes what beginSignOut set. It is the way back when the identity refuses, and no test
        // flag holds it up.
        steps.cancelSignOut = [this](const QString&) -> QCoro::Task<void> {
            sync.setResetting(false);
            co_return;
        };
        steps.resetLocalDataAfterSignOut = [this]() -> QCoro::Task<void> { return reset(); };
        // The count is read after the gate, so the model stays in its counting stage for as long
        // as the test wants.
        steps.pushBeforeSignOut = [this]() -> QCoro::Task<std::optional<qint64>> {
            auto waiting = counted.wait();
            co_await waiting;
            co_return unpushed;
        };
        // The refusal is decided after the gate. Otherwise the fake store really signs out, which
        // removes the user while the reset flag is still on, and the state moves from signedIn to
        // signingOut.
        s.signOut = std::make_shared<const AccountSignOut>(
            steps,
            [this]() -> QCoro::Task<std::optional<SignInError>> {
                auto waiting = identity.wait();
                co_await waiting;
                if (identityRefuses)
                    co_return SignInError(AuthError::rejected(Error{}));
                auto signingOut = account.store.signOut();
                co_return co_await signingOut;
            },
            PushRegistration::disabled());
        // Retrying a clean-up uses the same reset() as the sign-out's last step, so resets counts
        // both.
        s.resetLocalData = [this] { return reset(); };
        // Asked anew on each call, so a test can flip maintenance after the model was built.
        s.maintenance.isActive = [this] { return maintenance; };
        s.maintenance.message = [] { return QStringLiteral("Down for a while"); };
        return s;
    }

    // The call is counted before the gate, so a reset still waiting is already visible in resets.
    // A failure leaves the reset flag on and sets local_store, which derives to cleanupFailed.
    // Success only clears the flag; an old code may remain, since without a reset it no longer
    // matters.
    QCoro::Task<void> reset()
    {
        ++resets;
        auto waiting = resetting.wait();
        co_await waiting;
        if (resetFails) {
            sync.setLastErrorCode(localStore);
            co_return;
        }
        sync.setResetting(false);
    }

    // Asks, lets the count come in, and confirms.
    void confirmSignOut()
    {
        model->requestSignOut();
        counted.open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return model->confirmingSignOut(); }));
        model->confirmSignOut();
    }

    FakeAccount account;
    StubSyncEngine sync;
    bool beginAllowed = true;
    bool identityRefuses = false;
    bool resetFails = false;
    bool maintenance = false;
    std::optional<qint64> unpushed = 3;
    QStringList begun;
    int resets = 0;
    Gate counted, identity, resetting;
    // Declared last and so destroyed first, while the store, the engine and the gates its services
    // refer to still exist.
    std::unique_ptr<SettingsViewModel> model;
};

// Signing in or out anywhere reaches the window's account state and everything bound to it.
TEST_F(AccountActions, TheStateFollowsTheAccountStore)
{
    // The test asks for at least one notification and not an exact number, as one change in the
    // store may be announced more than once.
    QSignalSpy changes(model.get(), &SettingsViewModel::accountChanged);
    ASSERT_TRUE(account.signOut());
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(model->accountState(), AccountState::signedOut);
    EXPECT_TRUE(model->showsLoginFooter());

    changes.clear();
    ASSERT_TRUE(account.signIn(QStringLiteral("u-2"), QStringLiteral("bo@example.com")));
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(model->accountState(), AccountState::signedIn);
    EXPECT_EQ(model->userID(), QStringLiteral("u-2"));
    EXPECT_EQ(model->identityText(), QStringLiteral("bo@example.com"));
    EXPECT_FALSE(model->showsLoginFooter());
}

TEST_F(AccountActions, TheFooterFollowsStateAndMaintenance)
{
    struct Case {
        bool signedIn;
        bool maintenance;
        bool showsMaintenance;
        bool showsLoginFooter;
    };
    // The rows run in order from the signed-in fixture, so the account changes only once, before
    // the third row. The last row leaves it signed out and in maintenance, which the check after
    // the loop builds on.
    const Case cases[] = {{true, false, false, false},
                          {true, true, true, false},
                          {false, false, false, true},
                          {false, true, true, true}};
    for (const Case& c : cases) {
        if (c.signedIn != account.store.isSignedIn()) {
            ASSERT_TRUE(c.signedIn ? signIn() : account.signOut());
        }
        maintenance = c.maintenance;
        EXPECT_EQ(model->showsMaintenance(), c.showsMaintenance);
        EXPECT_EQ(model->showsLoginFooter(), c.showsLoginFooter);
        EXPECT_EQ(model->maintenanceText().isEmpty(), !c.showsMaintenance);
    }
    // No login footer while a sign-out is still cleaning up.
    sync.setResetting(true);
    EXPECT_FALSE(model->showsLoginFooter());
}

TEST_F(AccountActions, TheIdentityIsTheAddressElseSignedInNeverTheUid)
{
    EXPECT_EQ(model->identityText(), QStringLiteral("ann@example.com"));
    // A missing address and an empty one must both fall back to the general text; neither may show
    // u-1.
    for (const std::optional<QString>& email : {std::optional<QString>(), std::optional<QString>(QString())}) {
        ASSERT_TRUE(signIn(email));
        EXPECT_EQ(model->identityText(), l10n::text(QStringLiteral("settings.account.signedIn")));
    }
}

TEST_F(AccountActions, TheConfirmationNamesTheCardsNotYetOnTheServer)
{
    model->requestSignOut();
    // While the count is held at its gate, sign-out is unavailable and no question shows yet. Both
    // turn around once the gate opens.
    EXPECT_FALSE(model->canSignOut());
    EXPECT_FALSE(model->confirmingSignOut());
    counted.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->confirmingSignOut(); }));
    EXPECT_EQ(model->signOutMessage(), AccountSignOut::confirmationMessage(3));
    EXPECT_TRUE(model->canSignOut());

    model->cancelSignOut();
    EXPECT_FALSE(model->confirmingSignOut());
    // Cancelling comes before beginSignOut, so the engine has not heard of the sign-out and there
    // is nothing to undo.
    EXPECT_TRUE(begun.isEmpty());
}

TEST_F(AccountActions, AConfirmedSignOutRunsOnceAndEndsSignedOut)
{
    confirmSignOut();
    EXPECT_EQ(begun, QStringList{QStringLiteral("u-1")});
    EXPECT_FALSE(model->canSignOut());
    EXPECT_FALSE(model->accountControlsEnabled());
    // The reset flag is already on here, but the user is still in the store until the identity
    // gate opens, and a user outranks the reset.
    EXPECT_EQ(model->accountState(), AccountState::signedIn);
    // A second press while it runs starts nothing.
    model->requestSignOut();
    model->confirmSignOut();
    EXPECT_EQ(begun.size(), 1);

    // Opening this gate removes the user, giving signingOut; opening the next one lets reset()
    // clear the flag, giving signedOut.
    identity.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->accountState() == AccountState::signingOut; }));
    resetting.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->accountState() == AccountState::signedOut; }));
    EXPECT_FALSE(model->signOutFailed());
}

TEST_F(AccountActions, ARefusedIdentitySignOutShowsTheAlertEachTime)
{
    identityRefuses = true;
    QSignalSpy failures(model.get(), &SettingsViewModel::signOutFailedChanged);
    // Opened beforehand, so the refusal follows the confirmation without a further step from the
    // test.
    identity.open();
    confirmSignOut();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->signOutFailed(); }));
    EXPECT_EQ(model->accountState(), AccountState::signedIn);
    EXPECT_TRUE(model->canSignOut());
    model->dismissSignOutFailed();
    EXPECT_FALSE(model->signOutFailed());

    confirmSignOut();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->signOutFailed(); }));
    // The flag changes three times: shown at the first refusal, dismissed, and shown again at the
    // second.
    EXPECT_EQ(failures.count(), 3);
}

TEST_F(AccountActions, ASignOutTheEngineRefusesIsSilent)
{
    beginAllowed = false;
    confirmSignOut();
    EXPECT_EQ(begun.size(), 1);
    // The identity gate is still shut, so becoming available again means the sign-out ended
    // without waiting for the identity.
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->canSignOut(); }));
    EXPECT_FALSE(model->signOutFailed());
}

TEST_F(AccountActions, ClosingTheWindowMidSignOutLetsTheSignOutFinish)
{
    identityRefuses = true;
    confirmSignOut();
    // The model goes while the sign-out waits for the identity. The reset gate stays shut, so only
    // cancelSignOut can clear the engine's flag afterwards.
    model.reset();
    identity.open();
    // The refusal arrives with nobody to tell; the engine's state is still restored.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !sync.isResetting(); }));
}

TEST_F(AccountActions, ClosingTheWindowWhileCountingAsksNothing)
{
    model->requestSignOut();
    model.reset();
    counted.open();
    // Gives the resumed count a chance to run, so that a sign-out started by mistake would show up
    // in begun.
    QCoreApplication::processEvents();
    EXPECT_TRUE(begun.isEmpty());
}

// The question belongs to the page that asked it and to the account it was asked for.
TEST_F(AccountActions, TheSignOutQuestionGoesWithItsPageAndItsAccount)
{
    // Dropped while the count is still coming in (its page went): the count asks nothing.
    model->requestSignOut();
    // Cancelling before any question exists must be remembered until the count arrives, or the
    // question would open on a page that has gone.
    model->cancelSignOut();
    counted.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->canSignOut(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->confirmingSignOut());

    // Another account signed in while it is open: it closes, and a confirmation that comes
    // anyway signs nobody out.
    model->requestSignOut();
    // The count's gate was opened above, so this second question comes up without opening it
    // again.
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->confirmingSignOut(); }));
    ASSERT_TRUE(account.signIn(QStringLiteral("u-2"), QStringLiteral("bo@example.com")));
    EXPECT_FALSE(model->confirmingSignOut());
    model->confirmSignOut();
    EXPECT_TRUE(begun.isEmpty());
}

TEST_F(AccountActions, RetryingACleanUpRunsOneResetAtATime)
{
    ASSERT_TRUE(account.signOut());
    // No user, a reset and local_store together make cleanupFailed, the state the retry is offered
    // in.
    sync.setResetting(true);
    sync.setLastErrorCode(localStore);
    resetFails = true;
    ASSERT_EQ(model->accountState(), AccountState::cleanupFailed);
    ASSERT_TRUE(model->canRetryCleanup());

    model->retryCleanup();
    EXPECT_FALSE(model->canRetryCleanup());
    // The first reset is held at its gate, so this second press must be dropped and resets stays
    // at 1.
    model->retryCleanup();
    EXPECT_EQ(resets, 1);

    resetting.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->canRetryCleanup(); }));
    EXPECT_EQ(model->accountState(), AccountState::cleanupFailed);

    // The gate is open by now, so this retry runs straight through, clears the flag and brings
    // resets to 2.
    resetFails = false;
    model->retryCleanup();
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->accountState() == AccountState::signedOut; }));
    EXPECT_EQ(resets, 2);
}

TEST_F(AccountActions, TheSwitchesAndSheetNotifyRealChangesOnly)
{
    QSignalSpy sheets(model.get(), &SettingsViewModel::sheetChanged);
    model->requestLogin();
    model->requestLogin();
    EXPECT_EQ(model->sheet(), QStringLiteral("login"));
    model->sheetClosed();
    EXPECT_EQ(model->sheet(), QString());
    // One notification for opening and one for closing; the repeated requestLogin adds none.
    EXPECT_EQ(sheets.count(), 2);

    // The switch goes through the setAutoSync callback, so the engine and the model must agree
    // afterwards.
    model->setAutoSyncEnabled(false);
    EXPECT_FALSE(sync.isAutoSyncEnabled());
    EXPECT_FALSE(model->isAutoSyncEnabled());
}

} // namespace
