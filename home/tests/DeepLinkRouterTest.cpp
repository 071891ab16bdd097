/*
 * Checks how the router accepts card links, ages them and hands them out, using a clock that moves
 * only when a test moves it. handle() stores a request with its time and advances the token;
 * takePending() clears the request and returns it only if it is recent enough. The last test
 * checks the real clock.
 */
#include "DeepLinkRouter.h"

#include "UuidText.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;
using namespace std::chrono_literals;

namespace {

class DeepLinkRouterTest : public ::testing::Test {
protected:
    static QString copyLink(const QUuid& id) { return "pinora://copy?id=" + uuidText(id); }

    DeepLinkRouter::Clock::time_point now = DeepLinkRouter::Clock::time_point(1000h);
    // The router reads `now` through the fixture on each call, so adding to `now` ages a pending
    // link without waiting.
    DeepLinkRouter router{[this] { return now; }};
    QUuid card = QUuid::createUuid();
};

} // namespace

TEST_F(DeepLinkRouterTest, AFreshRouterHasNothing)
{
    EXPECT_FALSE(router.takePending());
    EXPECT_EQ(router.token(), 0);
    EXPECT_FALSE(router.receivedAt());
}

TEST_F(DeepLinkRouterTest, ACardLinkIsServedOnceWhenTakenInTime)
{
    QSignalSpy token(&router, &DeepLinkRouter::tokenChanged);
    ASSERT_TRUE(router.handle(copyLink(card)));
    EXPECT_EQ(router.pending(), DeepLinkRouter::Request{card});
    EXPECT_EQ(router.token(), 1);
    EXPECT_EQ(router.receivedAt(), now);
    EXPECT_EQ(token.count(), 1);

    now += 10s;
    EXPECT_EQ(router.takePending(), DeepLinkRouter::Request{card});
    EXPECT_FALSE(router.hasPending());
    EXPECT_FALSE(router.takePending());
    EXPECT_EQ(router.token(), 1) << "taking leaves the token";
}

TEST_F(DeepLinkRouterTest, ALinkIsServedUpToSixtySecondsOld)
{
    // The limit includes its end: exactly 60 s is still served, one millisecond more is not.
    const QList<std::pair<std::chrono::milliseconds, bool>> ages{
        {0ms, true}, {60s, true}, {60001ms, false}, {61s, false}, {1h, false}};
    for (const auto& [age, served] : ages) {
        ASSERT_TRUE(router.handle(copyLink(card)));
        // `now` keeps growing over the loop, but each handle() stamps the link afresh, so only
        // this step counts as its age.
        now += age;
        EXPECT_EQ(router.takePending().has_value(), served) << age.count() << " ms";
        EXPECT_FALSE(router.hasPending()) << "taking always clears, served or not";
    }
}

TEST_F(DeepLinkRouterTest, RepeatsAdvanceTheTokenAndTheLatestCardWins)
{
    QSignalSpy pending(&router, &DeepLinkRouter::pendingChanged);
    router.handle(copyLink(card));
    router.handle(copyLink(card));
    EXPECT_EQ(router.token(), 2);
    // The second link is equal to the pending one, so the token goes to 2 while pendingChanged
    // stays at one emission.
    EXPECT_EQ(pending.count(), 1) << "the same request again is no change";

    const QUuid other = QUuid::createUuid();
    now += 5s;
    router.handle(copyLink(other));
    EXPECT_EQ(router.receivedAt(), now);
    EXPECT_EQ(router.takePending(), DeepLinkRouter::Request{other});
    EXPECT_FALSE(router.takePending());
}

TEST_F(DeepLinkRouterTest, OtherLinksChangeNothing)
{
    const QString id = uuidText(card);
    // Each entry fails in its own way: wrong scheme, no id, an id that does not parse, another
    // action, a sign-in link and no text. None may touch the token or the time.
    for (const QString& url :
         {"https://copy?id=" + id, QStringLiteral("pinora://copy"),
          QStringLiteral("pinora://copy?id=not-a-uuid"), "pinora://open?id=" + id,
          QStringLiteral("pinora://auth/apple#code=x"), QString()}) {
        EXPECT_FALSE(router.handle(url)) << url.toStdString();
    }
    EXPECT_EQ(router.token(), 0);
    EXPECT_FALSE(router.hasPending());
    EXPECT_FALSE(router.receivedAt());
}

TEST(ContinuousClock, NeverRunsBackwards)
{
    const auto first = ContinuousClock::now();
    // Equal readings are allowed, because two calls may fall within one tick of the clock.
    EXPECT_GE(ContinuousClock::now(), first);
    EXPECT_GT(first.time_since_epoch().count(), 0);
}
