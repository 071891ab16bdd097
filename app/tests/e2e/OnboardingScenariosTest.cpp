#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <gtest/gtest.h>

using namespace pinora::e2e;

// A first start shows the onboarding's first page; Next and a drag to the left walk it to
// the sign-in page, "Not now" leads home with the starter folders, and the next start goes
// straight home.
TEST(Onboarding, AFirstStartWalksThePagesAndNotNowLeadsHomeForGood)
{
    Session user;
    auto& app = user.start();
    const QString window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog("onboarding shows page 1 of 6 (copy)"))
        << app.log().join('\n').toStdString();

    const char* pages[] = {"page 2 of 6 (menuBar)", "page 3 of 6 (widget)", "page 4 of 6 (sync)"};
    for (const char* page : pages) {
        user.typeKeys(window, {"Return"});
        ASSERT_TRUE(app.waitForLog(QString::fromLatin1(page))) << app.log().join('\n').toStdString();
    }
    // A drag to the left over the illustration turns to the next page.
    const QSize size = user.windowSize(window);
    dragBetween(user, window, QPoint(size.width() / 2 + 150, size.height() / 3),
                QPoint(size.width() / 2 - 150, size.height() / 3));
    ASSERT_TRUE(app.waitForLog("page 5 of 6 (access)")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"Return"});
    ASSERT_TRUE(app.waitForLog("page 6 of 6 (login)")) << app.log().join('\n').toStdString();
    EXPECT_EQ(app.count("onboarding finished"), 0);

    // "Not now" has the keyboard on the sign-in page.
    user.typeKeys(window, {"Return"});
    ASSERT_TRUE(app.waitForLog("onboarding finished on page 6"))
        << app.log().join('\n').toStdString();
    ASSERT_TRUE(app.waitForLog("starter folders seeded")) << app.log().join('\n').toStdString();

    ASSERT_TRUE(app.stop()) << app.log().join('\n').toStdString();
    auto& again = user.start();
    ASSERT_FALSE(user.waitForWindow().isEmpty()) << again.log().join('\n').toStdString();
    ASSERT_TRUE(again.waitForLog("home shows")) << again.log().join('\n').toStdString();
    EXPECT_EQ(again.count("onboarding shows"), 0) << again.log().join('\n').toStdString();
}
