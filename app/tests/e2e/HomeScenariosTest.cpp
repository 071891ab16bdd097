#include "PinoraE2e.h"

#include <QDir>

#include <gtest/gtest.h>

using pinora::e2e::Session;

namespace {

// A first start shows the welcome; Return leads to the home screen, which seeds the
// starter folders.
QString startHome(Session& user, Session::Program& app)
{
    const QString window = user.waitForWindow();
    if (window.isEmpty())
        return {};
    user.typeKeys(window, {"Return"});
    if (!app.waitForLog("starter folders seeded"))
        return {};
    return window;
}

void copyText(const QString& text)
{
    Session::run(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("printf %s \"$0\" | xclip -selection clipboard >/dev/null 2>&1"),
                  text});
}

// Opens the folder menu (its button sits in the middle of the toolbar) and picks the
// row `downs` steps down; separators are passed over.
void chooseInFolderMenu(Session& user, const QString& window, int downs)
{
    const QSize size = user.windowSize(window);
    Session::run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                  QString::number(size.width() / 2), QStringLiteral("20"), QStringLiteral("click"),
                  QStringLiteral("1")});
    Session::waitUntil([] { return false; }, 400);
    QStringList keys;
    for (int i = 0; i < downs; ++i)
        keys.append(QStringLiteral("Down"));
    keys.append(QStringLiteral("Return"));
    user.typeKeys(window, keys);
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
