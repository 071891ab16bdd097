#include "OnboardingSignInExit.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pinora;

TEST(OnboardingSignInExit, CountsOnlyWhileTheConfirmationIsCurrentAndRestartsOnEachVisit)
{
    OnboardingSignInExit exit;
    EXPECT_EQ(exit.interval(), 4000);
    // Signed in while another page is current: no count yet.
    exit.setSignedIn(true);
    EXPECT_FALSE(exit.isCounting());

    QSignalSpy counting(&exit, &OnboardingSignInExit::isCountingChanged);
    exit.setVisible(true);
    EXPECT_TRUE(exit.isCounting());
    // Leaving stops the count; the button does not appear.
    exit.setVisible(false);
    EXPECT_FALSE(exit.isCounting());
    EXPECT_FALSE(exit.showsExit());
    // Coming back starts from zero: a fresh start of the timer, not a resumed one.
    exit.setVisible(true);
    EXPECT_TRUE(exit.isCounting());
    EXPECT_EQ(counting.count(), 3);
    // Signing out takes the confirmation away and its count with it.
    exit.setSignedIn(false);
    EXPECT_FALSE(exit.isCounting());
}

TEST(OnboardingSignInExit, ShowsTheButtonWhenTheCountRunsOutAndKeepsIt)
{
    OnboardingSignInExit exit;
    exit.setSignedIn(true);
    exit.setVisible(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return exit.showsExit(); }, 10000));
    EXPECT_FALSE(exit.isCounting());
    exit.setVisible(false);
    exit.setVisible(true);
    EXPECT_TRUE(exit.showsExit());
    EXPECT_FALSE(exit.isCounting());
}
