#include "SettingsRouter.h"
#include "SettingsWindow.h"
#include "TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace pinora;

namespace {

using Pane = SettingsPane;

TEST(SettingsPanesTest, RawValuesAreTheCaseNamesMatchedExactly)
{
    const std::array<Pane, 5> order = {Pane::guides, Pane::account, Pane::menuBar, Pane::shortcuts,
                                       Pane::about};
    EXPECT_EQ(SettingsPanes::all(), order);
    for (Pane pane : SettingsPanes::all())
        EXPECT_EQ(SettingsPanes::fromRawValue(SettingsPanes::rawValue(pane)), pane);
    EXPECT_EQ(SettingsPanes::rawValue(Pane::menuBar), QStringLiteral("menuBar"));
    for (const char* raw : {"menubar", "Guides", "", " about", "about ", "shortcut"})
        EXPECT_FALSE(SettingsPanes::fromRawValue(QString::fromLatin1(raw))) << raw;
}

TEST(SettingsRouterTest, NotifiesOnlyRealChanges)
{
    SettingsRouter router;
    QSignalSpy changes(&router, &SettingsRouter::pendingPaneChanged);
    router.setPendingPane(std::nullopt);
    EXPECT_EQ(changes.count(), 0);
    router.setPendingPane(Pane::shortcuts);
    router.setPendingPane(Pane::shortcuts);
    EXPECT_EQ(changes.count(), 1);
    // The later request wins over one not yet taken.
    router.setPendingPane(Pane::about);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(router.pendingPane(), Pane::about);
    // A text that names no pane leaves the request as it is.
    router.request(QStringLiteral("menubar"));
    EXPECT_EQ(router.pendingPane(), Pane::about);
    EXPECT_EQ(changes.count(), 2);
    router.request(QString());
    EXPECT_EQ(router.pendingPane(), std::nullopt);
    EXPECT_EQ(changes.count(), 3);
}

// The Help item and a deep link ask through the shared router, the settings window listens
// to it: a pane asked for before the window exists is where it opens, and one asked for while
// it is open is shown at once.
TEST(SettingsRouterTest, TheSharedRouterCarriesRequestsToTheWindow)
{
    SettingsRouter::shared().request(QStringLiteral("about"));
    SettingsWindow window(SettingsRouter::shared());
    EXPECT_EQ(window.selection(), Pane::about);
    EXPECT_EQ(SettingsRouter::shared().pendingPane(), std::nullopt);

    SettingsRouter::shared().request(QStringLiteral("shortcuts"));
    EXPECT_EQ(window.selection(), Pane::shortcuts);
    EXPECT_EQ(SettingsRouter::shared().pendingPane(), std::nullopt);
}

TEST(SettingsWindowTest, StartsOnTheGuidesOrOnTheRequestWaitingForIt)
{
    SettingsRouter router;
    EXPECT_EQ(SettingsWindow(router).selection(), Pane::guides);

    router.setPendingPane(Pane::about);
    router.setPendingPane(Pane::shortcuts);
    SettingsWindow window(router);
    EXPECT_EQ(window.selection(), Pane::shortcuts);
    EXPECT_EQ(router.pendingPane(), std::nullopt);
}

TEST(SettingsWindowTest, TakesRequestsWhileOpen)
{
    SettingsRouter router;
    SettingsWindow window(router);
    window.select(QStringLiteral("account"));
    EXPECT_EQ(window.selection(), Pane::account);

    QSignalSpy selections(&window, &SettingsWindow::selectionChanged);
    router.request(QStringLiteral("menuBar"));
    EXPECT_EQ(window.selection(), Pane::menuBar);
    EXPECT_EQ(router.pendingPane(), std::nullopt);
    EXPECT_EQ(selections.count(), 1);

    // A request for the pane shown is taken and changes nothing else.
    router.request(QStringLiteral("menuBar"));
    EXPECT_EQ(router.pendingPane(), std::nullopt);
    EXPECT_EQ(selections.count(), 1);

    window.select(QStringLiteral("Guides"));
    EXPECT_EQ(window.selection(), Pane::menuBar);
}

} // namespace
