#include "HomeSteps.h"
#include "PinoraE2e.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace pinora::e2e;

namespace {

void copyText(const QString& text)
{
    Session::run(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("printf %s \"$0\" | xclip -selection clipboard >/dev/null 2>&1"),
                  text});
}

} // namespace

TEST(Home, AFirstStartSeedsTheStarterFoldersAndShowsThem)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    // Recents, then the two starter folders.
    chooseInFolderMenu(user, window, 2);
    EXPECT_TRUE(app.waitForLog("home shows folder 1 of 2, 6 cards"))
        << app.log().join('\n').toStdString();
    chooseInFolderMenu(user, window, 3);
    EXPECT_TRUE(app.waitForLog("home shows folder 2 of 2, 0 cards"))
        << app.log().join('\n').toStdString();
}

TEST(Home, CtrlVAddsTheCopiedTextToTheFolderShown)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();
    chooseInFolderMenu(user, window, 3);
    ASSERT_TRUE(app.waitForLog("home shows folder 2 of 2, 0 cards"));

    copyText(QStringLiteral("a line copied elsewhere"));
    user.typeKeys(window, {"ctrl+v"});
    EXPECT_TRUE(app.waitForLog("clipboard captured: 1 added"))
        << app.log().join('\n').toStdString();
    // Back and forth: the folder now holds the card.
    chooseInFolderMenu(user, window, 2);
    ASSERT_TRUE(app.waitForLog("home shows folder 1 of 2, 6 cards"));
    chooseInFolderMenu(user, window, 3);
    EXPECT_TRUE(app.waitForLog("home shows folder 2 of 2, 1 cards"))
        << app.log().join('\n').toStdString();
}

TEST(Home, CtrlFOpensTheSearchTypingFiltersAndEscapeClosesIt)
{
    Session user;
    auto& app = user.start();
    const QString window = startHome(user, app);
    ASSERT_FALSE(window.isEmpty()) << app.log().join('\n').toStdString();

    user.typeKeys(window, {"ctrl+f"});
    ASSERT_TRUE(app.waitForLog("search opened")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"c", "o", "p", "y"});
    EXPECT_TRUE(app.waitForLog("search shows 2 cards")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"q", "q"});
    EXPECT_TRUE(app.waitForLog("search shows 0 cards")) << app.log().join('\n').toStdString();
    user.typeKeys(window, {"Escape"});
    EXPECT_TRUE(app.waitForLog("search closed")) << app.log().join('\n').toStdString();
}
