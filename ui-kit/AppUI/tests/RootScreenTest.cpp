/*
 * Checks which root screen is chosen, the names of guide topics, and the onboarding screen's sizes
 * and colours. The screen depends on two flags: a required update, and a completion flag kept in a
 * defaults store. RootScreenSelector combines them and signals when the resulting screen changes;
 * the tests use an in-memory store, so every write is under their control.
 */
#include "RootScreen.h"
#include "GuideTopic.h"
#include "MemoryDefaultsSuite.h"
#include "OnboardingStyle.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pinora {
namespace {

TEST(RootScreen, UpdateWinsThenOnboardingDecides)
{
    EXPECT_EQ(RootScreens::resolve(true, true), RootScreen::forcedUpdate);
    EXPECT_EQ(RootScreens::resolve(true, false), RootScreen::forcedUpdate);
    EXPECT_EQ(RootScreens::resolve(false, true), RootScreen::home);
    EXPECT_EQ(RootScreens::resolve(false, false), RootScreen::onboarding);
}

TEST(RootScreen, FlagNeverWrittenOrOfAnotherKindMeansOnboarding)
{
    MemoryDefaultsSuite defaults;
    EXPECT_FALSE(RootScreens::onboardingCompleted(defaults));
    // The text true is not converted: only a stored bool counts as completion.
    defaults.setString(RootScreens::onboardingCompletedKey, QStringLiteral("true"));
    EXPECT_FALSE(RootScreens::onboardingCompleted(defaults));
    defaults.setBool(RootScreens::onboardingCompletedKey, true);
    EXPECT_TRUE(RootScreens::onboardingCompleted(defaults));
}

TEST(RootScreen, CompletingOnboardingGoesHomeAtOnceAndIsKept)
{
    MemoryDefaultsSuite defaults;
    RootScreenSelector selector(defaults);
    EXPECT_EQ(selector.rootScreen(), RootScreen::onboarding);
    // Attached after the selector has settled on its first screen, so the count covers the
    // completion alone.
    QSignalSpy screenSpy(&selector, &RootScreenSelector::screenChanged);
    selector.completeOnboarding();
    EXPECT_EQ(selector.rootScreen(), RootScreen::home);
    EXPECT_EQ(screenSpy.count(), 1);
    EXPECT_EQ(defaults.boolValue(RootScreens::onboardingCompletedKey), true);
}

TEST(RootScreen, SelectorFollowsWritesByOthersAndTheUpdateFlag)
{
    MemoryDefaultsSuite defaults;
    RootScreenSelector selector(defaults);
    QSignalSpy screenSpy(&selector, &RootScreenSelector::screenChanged);
    // Written straight to the store and not through the selector, which must notice it and move
    // from onboarding to home.
    defaults.setBool(RootScreens::onboardingCompletedKey, true);
    EXPECT_EQ(selector.rootScreen(), RootScreen::home);
    selector.setUpdateRequired(true);
    EXPECT_EQ(selector.rootScreen(), RootScreen::forcedUpdate);
    EXPECT_EQ(screenSpy.count(), 2);
    // Under a required update the completion flag changes no screen.
    defaults.setBool(RootScreens::onboardingCompletedKey, false);
    EXPECT_EQ(screenSpy.count(), 2);
    // The selector still follows the stored flag, although the screen stays at forcedUpdate and no
    // signal is sent.
    EXPECT_FALSE(selector.onboardingCompleted());
}

TEST(GuideTopic, RawValuesAreExactAndKeysFollowThem)
{
    EXPECT_EQ(GuideTopics::fromRawValue(u"menuBar"), GuideTopic::menuBar);
    // Matching is case-sensitive, and an unknown or empty name gives no topic instead of a default
    // one.
    EXPECT_FALSE(GuideTopics::fromRawValue(u"menubar"));
    EXPECT_FALSE(GuideTopics::fromRawValue(u""));
    EXPECT_EQ(GuideTopics::titleKey(GuideTopic::keyboard), QStringLiteral("guide.keyboard.title"));
    EXPECT_EQ(GuideTopics::summaryKey(GuideTopic::menuBar),
              QStringLiteral("guide.menuBar.summary"));
    EXPECT_EQ(GuideTopics::settingsTopics(), QList<GuideTopic>{GuideTopic::menuBar});
}

TEST(OnboardingStyle, MascotHeightTakesTheTighterLimit)
{
    // The small value moves from the first argument here to the second below, so that a different
    // limit decides each time.
    EXPECT_DOUBLE_EQ(OnboardingMetric::mascotHeight(200, 600), 122.5);
    // The expected number is rounded to two decimals, hence the tolerance.
    EXPECT_NEAR(OnboardingMetric::mascotHeight(400, 200), 111.58, 0.01);
    EXPECT_NEAR(OnboardingMetric::mascotOffsetX(402), 6.41, 0.01);
    EXPECT_EQ(OnboardingPalette::headerBackground(), QColor(0x3B, 0x46, 0x52));
    EXPECT_EQ(OnboardingPalette::panelBackground(), QColor(0x27, 0x29, 0x2D));
    EXPECT_EQ(OnboardingPalette::foreground(), QColor(0xF9, 0xF9, 0xF9));
}

} // namespace
} // namespace pinora
