#include "StoreUnavailableScreen.h"

#include "L10n.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

TEST(StoreUnavailableScreen, OnlyALaterChangeOfTheCountIsAFailedAttempt)
{
    StoreUnavailableScreen screen;
    QSignalSpy failed(&screen, &StoreUnavailableScreen::attemptFailed);
    screen.setFailedAttempts(2); // the value the screen appears with
    EXPECT_EQ(failed.count(), 0);
    screen.setFailedAttempts(2);
    EXPECT_EQ(failed.count(), 0);
    screen.setFailedAttempts(3);
    screen.setFailedAttempts(4);
    EXPECT_EQ(failed.count(), 2);
}

TEST(StoreUnavailableScreen, ResetGoesThroughTheConfirmation)
{
    StoreUnavailableScreen screen;
    QSignalSpy reset(&screen, &StoreUnavailableScreen::resetRequested);

    screen.askReset();
    EXPECT_FALSE(screen.confirmingReset()) << "no reset before one is offered";

    screen.setOffersReset(true);
    screen.askReset();
    EXPECT_TRUE(screen.confirmingReset());
    screen.cancelReset();
    EXPECT_FALSE(screen.confirmingReset());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(screen.offersReset()) << "cancelling keeps the reset on offer";

    screen.askReset();
    screen.confirmReset();
    EXPECT_FALSE(screen.confirmingReset());
    EXPECT_EQ(reset.count(), 1);
    screen.confirmReset();
    EXPECT_EQ(reset.count(), 1) << "a confirmation resets once";
}

TEST(StoreUnavailableScreen, NothingCanBeAskedWhileAResetRuns)
{
    StoreUnavailableScreen screen;
    QSignalSpy retry(&screen, &StoreUnavailableScreen::tryAgainRequested);
    screen.setOffersReset(true);
    screen.setResetting(true);
    EXPECT_FALSE(screen.buttonsEnabled());
    screen.tryAgain();
    screen.askReset();
    EXPECT_EQ(retry.count(), 0);
    EXPECT_FALSE(screen.confirmingReset());
    screen.setResetting(false);
    screen.tryAgain();
    EXPECT_EQ(retry.count(), 1);
}

// A disk too full for the store says so and how much room is needed; the way out is to free
// space and try again, never to start over.
TEST(StoreUnavailableScreen, ADiskShortOfSpaceSaysHowMuchAndOffersOnlyTheRetry)
{
    StoreUnavailableScreen screen;
    QSignalSpy retry(&screen, &StoreUnavailableScreen::tryAgainRequested);
    screen.setOffersReset(true);
    ASSERT_TRUE(screen.showsReset());

    screen.setShortOfSpace(true);
    // In decimal units, as the desktop gives sizes.
    screen.setSpaceNeeded(2'200'000'000);
    EXPECT_FALSE(screen.showsReset());
    screen.askReset();
    EXPECT_FALSE(screen.confirmingReset());
    EXPECT_EQ(screen.title(), l10n::text(QStringLiteral("store.noSpace.title")));
    EXPECT_NE(screen.title(), l10n::text(QStringLiteral("store.unavailable.title")));
    EXPECT_TRUE(screen.message().contains(QStringLiteral("2.2 GB"))) << screen.message().toStdString();
    screen.tryAgain();
    EXPECT_EQ(retry.count(), 1);

    // A full disk whose need is unknown still says what to do.
    screen.setSpaceNeeded(0);
    EXPECT_EQ(screen.message(), l10n::text(QStringLiteral("store.noSpace.message")));

    // Once the problem is another, the reset on offer shows again.
    screen.setShortOfSpace(false);
    EXPECT_TRUE(screen.showsReset());
    EXPECT_EQ(screen.title(), l10n::text(QStringLiteral("store.unavailable.title")));
    EXPECT_EQ(screen.message(), l10n::text(QStringLiteral("store.unavailable.message")));
}
