/*
 * Feeds URLs to IncomingLinks::handle with stub handlers and checks the returned outcome, whether
 * the deep-link handler was asked, and the exact line logged under "deeplink". A link the sign-in
 * handler takes goes no further; otherwise the deep-link handler's answer separates queued from
 * skipped, except for the auth callback, which never reaches it. One more test passes no handlers
 * at all.
 */
#include "IncomingLinks.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace pinora;
using Outcome = IncomingLinks::Outcome;

namespace {
struct Case {
    const char* url;
    bool signInTakes;
    bool routerTakes;
    Outcome outcome;
    // The deeplink line, or nullptr when nothing may be logged.
    const char* line;
    // False for links settled before routing. A skipped link has it true, because the router was
    // asked and declined.
    bool routerAsked;
};
} // namespace

TEST(IncomingLinks, RoutingTable)
{
    const QString id = QStringLiteral("0F6E1B1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F");
    const Case cases[] = {
        {"pinora://copy?id=0F6E1B1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F", false, true, Outcome::queued,
         "incoming link queued (onOpenURL): pinora://copy", true},
        {"pinora://copy?id=0F6E1B1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): pinora://copy", true},
        // The web sign-in callback: silent, never routed.
        {"pinora://auth/apple?code=abc#state", false, true, Outcome::ignoredAuthCallback, nullptr,
         false},
        // Host "auth" only counts under our own scheme, compared exactly.
        {"https://auth/apple", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): https://auth", true},
        {"Pinora://auth/apple", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): Pinora://auth", true},
        {"pinora://AUTH/apple", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): pinora://AUTH", true},
        // The sign-in flow comes first and is never logged, even for a card link.
        {"pinora://copy?id=0F6E1B1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F", true, true, Outcome::signIn,
         nullptr, false},
        {"pinora:copy", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): pinora://", true},
        {"//copy/x", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): -://copy", true},
        {"pinora://user:pw@copy:80/x", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): pinora://copy", true},
        {"pinora://co\npy?x", false, false, Outcome::skipped,
         "incoming link skipped: no matching action (onOpenURL): pinora://co%0Apy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        bool routerAsked = false;
        IncomingLinks::Handlers handlers;
        handlers.signIn = [&](const QString&) { return c.signInTakes; };
        // Notes the call before answering, so a router that declines still counts as asked.
        handlers.deepLinks = [&](const QString&) {
            routerAsked = true;
            return c.routerTakes;
        };
        // Made anew for each case and before handle runs, so the lines compared below belong to
        // this link alone.
        pinora::testing::LogCapture log;
        EXPECT_EQ(IncomingLinks::handle(QString::fromUtf8(c.url), handlers), c.outcome);
        EXPECT_EQ(routerAsked, c.routerAsked);
        const QStringList lines = log.lines("deeplink");
        if (c.line)
            EXPECT_EQ(lines, QStringList{QString::fromUtf8(c.line)});
        else
            EXPECT_TRUE(lines.isEmpty());
        // Searches beyond the deeplink lines, since the id must not turn up under another category
        // either.
        EXPECT_FALSE(log.lines().join('\n').contains(id)) << "the card id was logged";
    }
}

TEST(IncomingLinks, WithoutARouterACardLinkIsLoggedAsSkipped)
{
    pinora::testing::LogCapture log;
    // The empty braces set neither handler, and the result must match that of a router that
    // declined.
    EXPECT_EQ(IncomingLinks::handle(QStringLiteral("pinora://copy?id=1"), {}), Outcome::skipped);
    EXPECT_EQ(log.lines("deeplink"),
              QStringList{"incoming link skipped: no matching action (onOpenURL): pinora://copy"});
}
