/*
 * Drives the pager object without any view, through its buttons, drags and sign-in state. Buttons
 * and drags both change the current page, and the parallaxes follow from the page, the live drag
 * and the content width. Reaching the sign-in page while signed in, signing in there, or calling
 * finish ends the onboarding, and the finished signal is sent only once.
 */
#include "OnboardingPager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

TEST(OnboardingPager, NextWalksEveryPageAndReadsGetStartedOnTheConsentPage)
{
    OnboardingPager pager;
    const char* names[] = {"copy", "menuBar", "widget", "sync", "access", "login"};
    for (int page = 0; page < 6; ++page) {
        EXPECT_EQ(pager.page(), page);
        EXPECT_EQ(pager.stepName(page), QString::fromLatin1(names[page]));
        EXPECT_EQ(pager.nextKey(), page == 4 ? "onboarding.getStarted" : "onboarding.next");
        EXPECT_EQ(pager.skipVisible(), page < 4) << page;
        // The last pass calls this on page 5, which must stay put; the checks after the loop rely
        // on that.
        pager.next();
    }
    EXPECT_EQ(pager.page(), 5);
    EXPECT_TRUE(pager.isLoginPage());
}

TEST(OnboardingPager, SkipLeadsToTheConsentPageOnlyFromTheFirstFourPages)
{
    for (int start = 0; start < 6; ++start) {
        OnboardingPager pager;
        for (int i = 0; i < start; ++i)
            pager.next();
        pager.skip();
        EXPECT_EQ(pager.page(), start < 4 ? 4 : start) << start;
    }
}

TEST(OnboardingPager, DragMovesOnlyPastEighteenPointsAndTurnsOnlyPastAFifth)
{
    OnboardingPager pager;
    pager.dragMoved(-18, 0);
    EXPECT_FALSE(pager.isDragging());
    EXPECT_EQ(pager.drag(), 0);
    // No drag began at exactly 18, so ending it must leave the page alone.
    pager.dragEnded(-18, 600);
    EXPECT_EQ(pager.page(), 0);

    // Pulling back past the first page moves the strip a quarter and changes nothing.
    pager.dragMoved(200, 0);
    EXPECT_TRUE(pager.isDragging());
    EXPECT_DOUBLE_EQ(pager.drag(), 50);
    pager.dragEnded(200, 600);
    EXPECT_EQ(pager.page(), 0);
    EXPECT_EQ(pager.drag(), 0);

    // 120 is exactly a fifth of 600 and stays; 121 turns the page.
    pager.dragMoved(-120, 0);
    pager.dragEnded(-120, 600);
    EXPECT_EQ(pager.page(), 0);
    pager.dragMoved(-121, 0);
    EXPECT_DOUBLE_EQ(pager.parallax(1, 600), 1 + 121.0 / 600);
    pager.dragEnded(-121, 600);
    EXPECT_EQ(pager.page(), 1);

    // 130 would have turned back to page 0 if ended normally; cancelling drops the drag whatever
    // its length.
    pager.dragMoved(130, 0);
    pager.dragCancelled();
    EXPECT_EQ(pager.page(), 1);
    EXPECT_FALSE(pager.isDragging());
}

TEST(OnboardingPager, FinishesOnceWhenSignedInOnTheSignInPage)
{
    OnboardingPager pager;
    QSignalSpy finished(&pager, &OnboardingPager::finished);
    // Signed in on an earlier page: nothing until the sign-in page is reached.
    pager.setSignedIn(true);
    for (int i = 0; i < 4; ++i)
        pager.next();
    EXPECT_EQ(finished.count(), 0);
    // Arrives by drag instead of the button: 200 exceeds 120, so the page turns, and the earlier
    // sign-in takes effect on arrival.
    pager.dragMoved(-200, 0);
    pager.dragEnded(-200, 600);
    EXPECT_EQ(pager.page(), 5);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(pager.isFinished());

    // The exit button after the pager finished, and a sign-out and in again: still once.
    pager.finish();
    pager.setSignedIn(false);
    pager.setSignedIn(true);
    EXPECT_EQ(finished.count(), 1);
}

TEST(OnboardingPager, SigningInOnTheSignInPageOrLeavingByTheExitButtonFinishes)
{
    {
        OnboardingPager pager;
        QSignalSpy finished(&pager, &OnboardingPager::finished);
        for (int i = 0; i < 5; ++i)
            pager.next();
        EXPECT_EQ(finished.count(), 0);
        pager.setSignedIn(true);
        EXPECT_EQ(finished.count(), 1);
    }
    {
        OnboardingPager pager;
        QSignalSpy finished(&pager, &OnboardingPager::finished);
        // Skip goes to the consent page and next to the sign-in page; without a sign-in, only the
        // explicit finish ends it.
        pager.skip();
        pager.next();
        pager.finish();
        pager.finish();
        EXPECT_EQ(finished.count(), 1);
        // A finished pager stays where it is until the root view replaces it.
        pager.dragMoved(300, 0);
        pager.dragEnded(300, 600);
        EXPECT_EQ(pager.page(), 5);
    }
}

TEST(OnboardingPager, ParallaxesFollowThePageTheDragAndTheWidth)
{
    OnboardingPager pager;
    // The list uses this stored width, unlike the single-page call, which takes the width as an
    // argument.
    pager.setContentWidth(400);
    QSignalSpy changed(&pager, &OnboardingPager::parallaxChanged);
    EXPECT_EQ(pager.parallaxes(), (QList<qreal>{0, 1, 2, 3, 4, 5}));
    pager.next();
    EXPECT_EQ(pager.parallaxes(), (QList<qreal>{-1, 0, 1, 2, 3, 4}));
    pager.dragMoved(-100, 0);
    // Page 2 is one page ahead of page 1, and the drag adds 100 / 400, giving 1.25.
    EXPECT_DOUBLE_EQ(pager.parallaxes().at(2), 1.25);
    // A lower bound, because one step may notify more than once; the page change and the drag must
    // each be announced.
    EXPECT_GE(changed.count(), 2);
}
