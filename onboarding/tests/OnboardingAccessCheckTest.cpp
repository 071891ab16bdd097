#include "AutoPaste.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "OnboardingAccessCheck.h"
#include "OnboardingEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// The consent page over a scripted desktop with XTest present.
class AccessPage : public ::testing::Test {
protected:
    AccessPage()
        : autoPaste(desktop, defaults, AutoPaste::Prompts{[] {}, [] {}}),
          environment({nullptr, autoPaste, desktop, defaults})
    {
        check.setEnvironment(&environment);
    }

    std::optional<bool> stored() const { return defaults.boolValue(AutoPaste::defaultsKey); }

    MemoryAutoPaste desktop;
    MemoryDefaultsSuite defaults;
    AutoPaste autoPaste;
    OnboardingEnvironment environment;
    OnboardingAccessCheck check;
};

} // namespace

TEST_F(AccessPage, ConsentArrivingSwitchesAutoPasteOnOnlyWhenNeverChosenOrAskedHere)
{
    struct Case {
        const char* name;
        std::optional<bool> storedBefore;
        bool pressButton;
        bool storedAfter;
        bool autoPasteOn;
    };
    const Case cases[] = {
        {"never stored", std::nullopt, false, true, true},
        {"stored false", false, false, false, false},
        {"button and false", false, true, true, true},
        {"stored true", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryAutoPaste desktop;
        MemoryDefaultsSuite defaults;
        AutoPaste autoPaste(desktop, defaults, AutoPaste::Prompts{[] {}, [] {}});
        OnboardingEnvironment environment({nullptr, autoPaste, desktop, defaults});
        if (c.storedBefore)
            defaults.setBool(AutoPaste::defaultsKey, *c.storedBefore);
        OnboardingAccessCheck check;
        check.setEnvironment(&environment);
        check.setActive(true);
        EXPECT_FALSE(check.hasPermission());
        EXPECT_TRUE(check.isPolling());
        if (c.pressButton) {
            check.grant();
        } else {
            // Consent given in the settings window while the page polls.
            desktop.consent = true;
            EXPECT_TRUE(QTest::qWaitFor([&] { return check.hasPermission(); }, 5000));
        }
        EXPECT_TRUE(check.hasPermission());
        EXPECT_FALSE(check.isPolling());
        EXPECT_EQ(defaults.boolValue(AutoPaste::defaultsKey), c.storedAfter);
        EXPECT_EQ(check.isAutoPasteOn(), c.autoPasteOn);
    }
}

TEST_F(AccessPage, ConsentAlreadyGivenIsConfirmedAtOnceOnArrival)
{
    desktop.consent = true;
    check.setActive(true);
    // No wait for the first poll.
    EXPECT_TRUE(check.hasPermission());
    EXPECT_TRUE(check.isAutoPasteOn());
    EXPECT_FALSE(check.isPolling());
}

TEST_F(AccessPage, NeedsReviewKeepsPollingAndLeavingThePageStopsIt)
{
    desktop.consent = true;
    desktop.eventsPossible = false;
    check.setActive(true);
    EXPECT_FALSE(check.hasPermission());
    EXPECT_TRUE(check.isPolling());
    QSignalSpy polled(&check, &OnboardingAccessCheck::isPollingChanged);

    check.setActive(false);
    EXPECT_FALSE(check.isPolling());
    EXPECT_EQ(polled.count(), 1);
    EXPECT_FALSE(stored().has_value());

    // XTest turning up later is seen on the next visit.
    desktop.eventsPossible = true;
    check.setActive(true);
    EXPECT_TRUE(check.hasPermission());
}

TEST_F(AccessPage, ShowingThePageNeverWritesTheSwitch)
{
    // Every page is built at once; the consent page is not current yet.
    for (bool consent : {false, true}) {
        desktop.consent = consent;
        OnboardingAccessCheck shown;
        shown.setEnvironment(&environment);
        shown.setActive(false);
        EXPECT_EQ(shown.hasPermission(), consent);
        EXPECT_FALSE(shown.isAutoPasteOn());
        EXPECT_FALSE(stored().has_value());
    }
}

TEST_F(AccessPage, ThePollEndsWithThePage)
{
    check.setActive(true);
    ASSERT_TRUE(check.isPolling());
    auto page = std::make_unique<OnboardingAccessCheck>();
    page->setEnvironment(&environment);
    page->setActive(true);
    ASSERT_TRUE(page->isPolling());
    page.reset();
    // A page whose environment goes away stops at once and is not started again.
    OnboardingAccessCheck orphan;
    orphan.setEnvironment(&environment);
    orphan.setActive(true);
    ASSERT_TRUE(orphan.isPolling());
    orphan.setEnvironment(nullptr);
    EXPECT_FALSE(orphan.isPolling());
    QSignalSpy orphanChanges(&orphan, &OnboardingAccessCheck::stateChanged);
    QSignalSpy orphanPolls(&orphan, &OnboardingAccessCheck::isPollingChanged);

    // Consent arrives: the page still shown sees it at its next tick, so a tick has passed
    // for the others too, and the one gone has none left to run.
    desktop.consent = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return check.hasPermission(); }, 5000));
    EXPECT_FALSE(check.isPolling());
    EXPECT_EQ(stored(), true);
    EXPECT_FALSE(orphan.isPolling());
    EXPECT_FALSE(orphan.hasPermission());
    EXPECT_EQ(orphanChanges.count(), 0);
    EXPECT_EQ(orphanPolls.count(), 0);
}

TEST_F(AccessPage, TheButtonOfAPageThatIsNotCurrentDoesNothing)
{
    // Built beside the current page, or left for another one: no consent, nothing stored.
    check.setActive(false);
    check.grant();
    EXPECT_FALSE(desktop.consent);
    EXPECT_FALSE(check.didRequest());
    EXPECT_FALSE(check.hasPermission());
    EXPECT_FALSE(stored().has_value());

    check.setActive(true);
    check.grant();
    EXPECT_TRUE(desktop.consent);
    EXPECT_TRUE(check.didRequest());
    EXPECT_EQ(stored(), true);
}
