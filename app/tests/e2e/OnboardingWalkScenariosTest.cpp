#include "HomeSteps.h"
#include "PinoraE2e.h"
#include "WalkSteps.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pinora::e2e;

// The first start as a new user meets it under a window manager: with the mouse alone, and
// with the keyboard alone.

namespace {

// The onboarding's Next at the bottom of the window's content: 28 points above the edge,
// 56 high, in the middle, while the window is no taller than the pager's design height.
QPoint nextButton(const QSize& window)
{
    return {window.width() / 2, window.height() - 28 - 56 / 2};
}

// What the program stored in the user's standard preferences, in its file form.
QJsonObject preferences(Session& user)
{
    QFile file(user.environment().value(QStringLiteral("XDG_CONFIG_HOME"))
               + QStringLiteral("/Pinora/com.brackwell.Pinora.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// Every page walked with clicks on Next; on the sign-in page "Not now" is in view at the
// bottom of the sheet, and a click on it leads to the home screen.
TEST(OnboardingWalk, AMouseUserWalksEveryPageAndLeavesWithNotNow)
{
    Session user;
    auto& app = user.start();
    const QString window = user.waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("onboarding shows page 1 of 6 (copy)")) << logOf(app).toStdString();
    const QSize size = user.windowSize(window);

    const char* pages[] = {"page 2 of 6 (menuBar)", "page 3 of 6 (widget)", "page 4 of 6 (sync)",
                           "page 5 of 6 (access)", "page 6 of 6 (login)"};
    for (const char* page : pages) {
        clickAt(user, window, nextButton(size));
        ASSERT_TRUE(app.waitForLog(QString::fromLatin1(page))) << logOf(app).toStdString();
    }
    // The way out at the bottom of the sheet, under the sign-in buttons.
    const QRect bottom(size.width() / 2 - 120, size.height() - 80, 240, 80);
    ASSERT_TRUE(readsAt(user, window, bottom, QStringLiteral("Not now")))
        << logOf(app).toStdString();
    const QString shots = qEnvironmentVariable("PINORA_E2E_SHOTS");
    if (!shots.isEmpty())
        user.screenshot().save(shots + QStringLiteral("/onboarding-sign-in.png"));
    EXPECT_EQ(app.count("onboarding finished"), 0);

    clickAt(user, window, QPoint(size.width() / 2, size.height() - 24 - 17));
    ASSERT_TRUE(app.waitForLog("onboarding finished on page 6")) << logOf(app).toStdString();
    ASSERT_TRUE(app.waitForLog("home shows")) << logOf(app).toStdString();
}

// From the first page Tab goes round Skip and Next only: Space then turns to the next page
// or skips to the consent page, never presses the consent page's "Allow" or the sign-in
// page's "Not now" out of sight.
TEST(OnboardingWalk, TabFromTheFirstPageStaysOnIt)
{
    Session user;
    for (int tabs = 1; tabs <= 3; ++tabs) {
        SCOPED_TRACE(tabs);
        auto& app = user.start();
        const QString window = user.waitForWindow();
        ASSERT_FALSE(window.isEmpty()) << logOf(app).toStdString();
        ASSERT_TRUE(app.waitForLog("onboarding shows page 1 of 6 (copy)"))
            << logOf(app).toStdString();
        QStringList keys;
        for (int tab = 0; tab < tabs; ++tab)
            keys.append(QStringLiteral("Tab"));
        keys.append(QStringLiteral("space"));
        user.typeKeys(window, keys);
        // Skip first, then Next, then Skip again.
        const QString expected = tabs % 2 == 1 ? QStringLiteral("page 5 of 6 (access)")
                                               : QStringLiteral("page 2 of 6 (menuBar)");
        ASSERT_TRUE(app.waitForLog(expected)) << logOf(app).toStdString();
        EXPECT_EQ(app.count("onboarding finished"), 0);
        ASSERT_TRUE(app.stop()) << logOf(app).toStdString();
        EXPECT_FALSE(preferences(user).contains(QStringLiteral("menuBar.autoPasteConsent")))
            << QJsonDocument(preferences(user)).toJson().toStdString();
    }
}
