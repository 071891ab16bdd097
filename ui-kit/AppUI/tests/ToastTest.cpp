/*
 * Checks the path from show() on a ToastCenter to the banner being hidden by a ToastDisplay. The
 * fixture joins the two with a hand-fired timer and a recording announcer, so a test can read each
 * requested wait and run its callback at any moment, even after it was stopped. Separate tests
 * cover the choice of display time and one full run on the real Qt timer, which needs an event
 * loop.
 */
#include "ToastCenter.h"
#include "ToastDisplay.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pinora {
namespace {

using namespace std::chrono_literals;
using Tone = ToastCenter::Tone;

// A timer the test fires by hand. A stopped wait keeps its callback, so a test can fire
// it anyway, the way a cancellation that arrives too late would.
struct ManualTimer final : DisplayTimer {
    struct Wait {
        std::chrono::milliseconds duration;
        std::function<void()> done;
        bool stopped = false;
    };
    // Shared, because the display takes ownership of the timer while the test still needs to see
    // and fire its waits.
    std::shared_ptr<QList<Wait>> waits = std::make_shared<QList<Wait>>();

    void start(std::chrono::milliseconds wait, std::function<void()> done) override
    {
        stop();
        waits->append({wait, std::move(done)});
    }
    void stop() override
    {
        // Only the last wait can be running, since start() stops the one before it. An empty list
        // means stop() came before any start, as it does in setCenter().
        if (!waits->isEmpty())
            waits->last().stopped = true;
    }
};

struct ToastFixture : ::testing::Test {
    ToastFixture()
    {
        auto timer = std::make_unique<ManualTimer>();
        // Has to be taken before the timer is moved into the display.
        waits = timer->waits;
        display = std::make_unique<ToastDisplay>(std::move(timer), [this](const QString& text) {
            // ToastDisplay passes on an empty text as well; dropping it here is what keeps the
            // list empty for a banner without words.
            if (!text.isEmpty())
                announced.append(text);
        });
        display->setCenter(&center);
    }

    // Members are destroyed in reverse order, so the display goes first, while the center and the
    // list its announcer writes to still exist.
    ToastCenter center;
    std::shared_ptr<QList<ManualTimer::Wait>> waits;
    QStringList announced;
    std::unique_ptr<ToastDisplay> display;
};

TEST(ToastDisplayTime, BoundaryAt25CharactersAsTheUserCountsThem)
{
    struct Case {
        QString message;
        Tone tone;
        std::chrono::milliseconds time;
    };
    // Each flag is one character made of two code points, each family emoji one of seven.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // QString::size() counts UTF-16 units: 24 flags are 96 units and 24 families are 192, yet both
    // stay under the limit of 25. For a problem the length plays no part.
    const Case cases[] = {
        {QString(24, QLatin1Char('a')), Tone::Done, 1500ms},
        {QString(25, QLatin1Char('a')), Tone::Done, 3000ms},
        {flag.repeated(24), Tone::Done, 1500ms},
        {flag.repeated(25), Tone::Done, 3000ms},
        {family.repeated(24), Tone::Done, 1500ms},
        {QStringLiteral("e\u0301").repeated(24), Tone::Done, 1500ms},
        {QString(), Tone::Done, 1500ms},
        {QStringLiteral("No"), Tone::Problem, 6000ms},
        {QString(400, QLatin1Char('x')), Tone::Problem, 6000ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toastDisplayTime(c.message, c.tone), c.time) << c.message.size();
}

TEST_F(ToastFixture, ShowSetsToneAndTextAndAlwaysANewPresentation)
{
    QSignalSpy messageSpy(&center, &ToastCenter::messageChanged);
    QSignalSpy toneSpy(&center, &ToastCenter::toneChanged);
    QSignalSpy idSpy(&center, &ToastCenter::presentationIDChanged);
    const QUuid first = center.presentationID();
    EXPECT_FALSE(center.message());

    center.show(QStringLiteral("Copied"), Tone::Done);
    center.show(QStringLiteral("Copied"), Tone::Done);
    EXPECT_EQ(messageSpy.count(), 1);
    // Done is the initial tone, so no tone signal is sent. The second text equals the first and
    // gives no message signal, but each show() makes a new identifier.
    EXPECT_EQ(toneSpy.count(), 0);
    EXPECT_EQ(idSpy.count(), 2);
    EXPECT_NE(center.presentationID(), first);
    EXPECT_EQ(center.message(), QStringLiteral("Copied"));
}

TEST_F(ToastFixture, HidesAfterItsTimeWhenNothingNewerCame)
{
    center.show(QStringLiteral("Moved 3 cards"), Tone::Done);
    ASSERT_EQ(waits->size(), 1);
    EXPECT_EQ(waits->at(0).duration, 1500ms);
    EXPECT_EQ(announced, QStringList{QStringLiteral("Moved 3 cards")});
    waits->at(0).done();
    EXPECT_FALSE(center.message());
}

TEST_F(ToastFixture, SameMessageTwiceAnnouncesTwiceAndTimesFromTheSecond)
{
    center.show(QStringLiteral("Copied"), Tone::Done);
    center.show(QStringLiteral("Copied"), Tone::Done);
    EXPECT_EQ(announced.size(), 2);
    ASSERT_EQ(waits->size(), 2);
    EXPECT_TRUE(waits->at(0).stopped);
    // The texts are equal, so only the identifier tells the two banners apart: the first wait no
    // longer matches and hides nothing.
    waits->at(0).done();
    EXPECT_EQ(center.message(), QStringLiteral("Copied"));
    waits->at(1).done();
    EXPECT_FALSE(center.message());
}

TEST_F(ToastFixture, StaleWaitNeverHidesANewerToast)
{
    center.show(QStringLiteral("Copied"), Tone::Done);
    center.show(QStringLiteral("The card no longer exists"), Tone::Problem);
    ASSERT_EQ(waits->size(), 2);
    EXPECT_EQ(waits->at(1).duration, 6000ms);
    EXPECT_EQ(center.tone(), Tone::Problem);
    // The first wait fires although it was cancelled: the banner stays.
    waits->at(0).done();
    EXPECT_EQ(center.message(), QStringLiteral("The card no longer exists"));
    waits->at(1).done();
    EXPECT_FALSE(center.message());
}

TEST_F(ToastFixture, EmptyMessageShowsABannerButAnnouncesNothing)
{
    center.show(QString(), Tone::Done);
    EXPECT_TRUE(center.isShown());
    EXPECT_TRUE(announced.isEmpty());
    // A banner without words still gets a wait, the short one, or it would never be taken down.
    ASSERT_EQ(waits->size(), 1);
    waits->at(0).done();
    EXPECT_FALSE(center.isShown());
}

TEST_F(ToastFixture, HidingByHandLeavesTheWaitHarmless)
{
    center.show(QStringLiteral("Saved"), Tone::Done);
    center.hide();
    QSignalSpy messageSpy(&center, &ToastCenter::messageChanged);
    // hide() keeps the identifier and stops no wait, so the callback still matches and calls
    // hide() again. The message is already gone, so that second call emits nothing.
    waits->at(0).done();
    EXPECT_EQ(messageSpy.count(), 0);
}

TEST(ToastDisplayReal, QtTimerHidesTheBanner)
{
    ToastCenter center;
    ToastDisplay display;
    display.setCenter(&center);
    center.show(QStringLiteral("Copied"), Tone::Done);
    // Attached after show(), so the next signal is the hiding. Six characters wait 1500 ms, well
    // within the 5000 ms allowed, and wait() runs the event loop the timer needs.
    QSignalSpy hidden(&center, &ToastCenter::messageChanged);
    ASSERT_TRUE(hidden.wait(5000));
    EXPECT_FALSE(center.message());
}

} // namespace
} // namespace pinora
