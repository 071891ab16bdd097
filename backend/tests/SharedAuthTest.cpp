/*
 * Checks how the shared keychain group is requested from an identity service, using a fake that
 * records the requests and a message handler that collects the log. The outcome is seen in three
 * places: the returned bool, the groups asked for, and the lines logged.
 */
#include "SharedAuth.h"
#include "IdentityService.h"
#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

class FakeIdentity : public IdentityService {
public:
    bool configured = true;
    // While this is empty, each request for a group succeeds.
    std::optional<Error> refusal;
    QStringList groups;

    bool hasDefaultApp() const override { return configured; }
    Status useUserAccessGroup(const QString& group) override
    {
        // Recorded before the refusal is looked at, so a refused request counts as well.
        groups.append(group);
        if (refusal)
            return *refusal;
        return {};
    }
};

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList capturedLines;
void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    capturedLines.append(QString::fromLatin1(context.category) + QStringLiteral(": ") + message);
}

// Starts from an empty list and puts the previous handler back afterwards. Calls must not be
// nested, since they share that list.
QStringList logDuring(const std::function<void()>& action)
{
    capturedLines.clear();
    const auto previous = qInstallMessageHandler(capture);
    action();
    qInstallMessageHandler(previous);
    return capturedLines;
}

} // namespace

TEST(SharedAuth, AnUnconfiguredServiceIsNotAskedAndNothingIsLogged)
{
    FakeIdentity identity;
    identity.configured = false;
    // Starts as the opposite of the expected answer, so the false must come from the call.
    bool answer = true;
    EXPECT_TRUE(logDuring([&] { answer = SharedAuth::useSharedKeychain(identity); }).isEmpty());
    EXPECT_FALSE(answer);
    EXPECT_TRUE(identity.groups.isEmpty());
}

TEST(SharedAuth, EveryCallAsksForTheSharedGroupAgain)
{
    FakeIdentity identity;
    EXPECT_TRUE(SharedAuth::useSharedKeychain(identity));
    EXPECT_TRUE(SharedAuth::useSharedKeychain(identity));
    // Two equal entries: an earlier success is not remembered in place of asking.
    EXPECT_EQ(identity.groups,
              QStringList(2, QStringLiteral("R4TW8KQ2ZN.com.brackwell.Pinora.shared")));
}

TEST(SharedAuth, ARefusedGroupLogsOneErrorLineWithDomainAndCode)
{
    FakeIdentity identity;
    identity.refusal = Error{QStringLiteral("keychain"), -34018, QStringLiteral("denied")};
    bool answer = true;
    const QStringList lines = logDuring([&] { answer = SharedAuth::useSharedKeychain(identity); });
    EXPECT_FALSE(answer);
    ASSERT_EQ(lines.size(), 1);
    // The line holds the category, domain and code, but not the error's own text "denied".
    EXPECT_EQ(lines.first(), QStringLiteral("com.brackwell.Pinora.auth: Shared auth keychain "
                                            "setup failed: keychain (-34018)"));
}
