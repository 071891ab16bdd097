#include "AutoPaste.h"
#include "QmlHarness.h"
#include "SettingsFixture.h"
#include "SettingsRouter.h"
#include "SettingsScene.h"
#include "SettingsViewModel.h"
#include "SupportContactRow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_SettingsFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

struct SettingsViews : ::testing::Test, SettingsFixture {
    QQuickWindow* open(const QString& pane = QString())
    {
        scene.open(pane);
        return scene.window();
    }

    QObject* find(const char* name)
    {
        return scene.window() ? scene.window()->findChild<QObject*>(QString::fromLatin1(name))
                              : nullptr;
    }

    bool showing(const char* name)
    {
        auto* item = qobject_cast<QQuickItem*>(find(name));
        return item && item->isVisible();
    }

    // What the views printed; the offscreen platform's note that it cannot raise a window
    // is not theirs.
    QString viewWarnings() const
    {
        QStringList own = harness.warnings();
        own.removeIf([](const QString& line) { return line.startsWith("This plugin does not support"); });
        return own.join(QLatin1Char('\n'));
    }

    QmlHarness harness;
    SettingsRouter router;
    SettingsScene scene{harness.engine(), *environment, router};
};

TEST_F(SettingsViews, EveryPaneLoadsInTheFixedWindow)
{
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr) << harness.warnings().join('\n').toStdString();
    EXPECT_EQ(window->size(), QSize(820, 560));
    EXPECT_TRUE(showing("settings.guides"));
    for (const char* pane : {"account", "menuBar", "shortcuts", "about", "guides"}) {
        router.request(QString::fromLatin1(pane));
        const QByteArray name = QByteArray("settings.") + pane;
        EXPECT_TRUE(QTest::qWaitFor([&] { return showing(name.constData()); })) << pane;
    }
    EXPECT_EQ(viewWarnings(), QString());
}

TEST_F(SettingsViews, TheGuidesPaneShowsTheTrayGuideWithTheShortcutAsItIsSet)
{
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr) << harness.warnings().join('\n').toStdString();
    EXPECT_TRUE(showing("guide.page.menuBar"));
    auto* step2 = find("guide.step2.title");
    ASSERT_TRUE(step2);
    const QString shortcut = environment->menuBarShortcutText();
    ASSERT_FALSE(shortcut.isEmpty());
    EXPECT_TRUE(step2->property("text").toString().contains(shortcut));
    // The auto-paste row is there and reads the switch as stored: off.
    auto* status = find("guide.autoPasteStatus.label");
    ASSERT_TRUE(status);
    EXPECT_FALSE(defaults.boolValue(AutoPaste::defaultsKey).has_value());
    EXPECT_EQ(viewWarnings(), QString());
}

TEST_F(SettingsViews, OnlyOneWindowAndARequestWaitingForItIsShown)
{
    router.setPendingPane(SettingsPane::shortcuts);
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(showing("settings.shortcuts"));
    EXPECT_EQ(router.pendingPane(), std::nullopt);
    EXPECT_EQ(open(QStringLiteral("about")), window);
    EXPECT_TRUE(showing("settings.about"));

    // Closed is gone; the next one starts afresh on the guides.
    QPointer<QQuickWindow> closed(window);
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.isNull(); }));
    QQuickWindow* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(showing("settings.guides"));
    EXPECT_EQ(viewWarnings(), QString());
}

TEST_F(SettingsViews, TheAccountPaneShowsEachState)
{
    struct Case {
        bool signedIn;
        bool resetting;
        std::optional<QString> code;
        const char* shown;
    };
    const Case cases[] = {{true, false, std::nullopt, "settings.account.details"},
                          {false, true, std::nullopt, "settings.account.signingOut"},
                          {false, true, QStringLiteral("local_store"), "settings.account.cleanup"},
                          {false, false, std::nullopt, "settings.account.login"}};
    ASSERT_TRUE(started);
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    for (const Case& c : cases) {
        if (c.signedIn != account.store.isSignedIn()) {
            ASSERT_TRUE(c.signedIn ? account.signIn() : account.signOut());
        }
        sync.code = c.code;
        sync.setResetting(c.resetting);
        EXPECT_TRUE(QTest::qWaitFor([&] { return showing(c.shown); })) << c.shown;
        for (const char* other : {"settings.account.details", "settings.account.signingOut",
                                  "settings.account.cleanup", "settings.account.login"}) {
            if (QByteArray(other) != c.shown) {
                EXPECT_FALSE(showing(other)) << c.shown << " with " << other;
            }
        }
    }
    EXPECT_EQ(viewWarnings(), QString());
}

// The sign-out's spinner turns only while the settings window shows.
TEST_F(SettingsViews, TheSignOutSpinnerRestsWhileTheWindowIsAway)
{
    QQuickWindow* window = open(QStringLiteral("account"));
    ASSERT_NE(window, nullptr);
    sync.setResetting(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signingOut"); }));
    EXPECT_EQ(QmlHarness::motionWhileAway(*window, QStringLiteral("BusySpinner"))
                  .join('\n')
                  .toStdString(),
              "");
    EXPECT_EQ(viewWarnings(), QString());
}

TEST_F(SettingsViews, TheTrayPaneFollowsTheHotKeyChangedElsewhere)
{
    ASSERT_NE(open(QStringLiteral("menuBar")), nullptr);
    QObject* line = find("settings.menuBar.shortcut");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Ctrl+Alt+V"));
    ASSERT_EQ(shortcuts.set(ShortcutCombo{"k", 45, ShortcutModifier::command | ShortcutModifier::option},
                            ShortcutAction::menuBarPanel).kind,
              ShortcutChangeResult::Kind::saved);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Ctrl+Alt+K"));
    shortcuts.resetAll();
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Ctrl+Alt+V"));
}

TEST_F(SettingsViews, SigningOutOnTheDetailsPageReturnsToTheSummary)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(account.signIn());
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signOut"); }));
    EXPECT_FALSE(showing("settings.account.details"));

    ASSERT_TRUE(account.signOut());
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.login"); }));
    EXPECT_FALSE(showing("settings.account.signOut"));
    EXPECT_EQ(viewWarnings(), QString());
}

// A sign-in from the sheet reaches the open pane through the account store alone.
TEST_F(SettingsViews, SigningInShowsTheAccountAtOnce)
{
    ASSERT_TRUE(started);
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    auto* model = scene.window()->property("model").value<SettingsViewModel*>();
    ASSERT_NE(model, nullptr);
    model->requestLogin();
    QObject* sheet = find("settings.login.sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("visible").toBool(); }));
    ASSERT_TRUE(showing("settings.account.login"));
    ASSERT_TRUE(model->showsLoginFooter());

    ASSERT_TRUE(account.signIn(QStringLiteral("u-1"), QStringLiteral("ann@example.com")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.details"); }));
    EXPECT_FALSE(showing("settings.account.login"));
    EXPECT_TRUE(showing("settings.autoSync"));
    EXPECT_TRUE(find("settings.account.details")->property("enabled").toBool());
    EXPECT_FALSE(model->showsLoginFooter());
    // The sheet closes by itself once someone is signed in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
    EXPECT_EQ(model->sheet(), QString());
    EXPECT_EQ(viewWarnings(), QString());
}

// Another account signing in while the details page shows goes back to the summary.
TEST_F(SettingsViews, AnotherAccountReturnsToTheSummary)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(account.signIn(QStringLiteral("u-1"), QStringLiteral("ann@example.com")));
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signOut"); }));

    ASSERT_TRUE(account.signIn(QStringLiteral("u-2"), QStringLiteral("bo@example.com")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.details"); }));
    EXPECT_FALSE(showing("settings.account.signOut"));
    EXPECT_EQ(viewWarnings(), QString());
}

// The deletion-request row stays through the sync engine's notifications, with the alert
// it shows; only another account makes it again.
TEST_F(SettingsViews, TheDeletionRowOutlivesSyncNotifications)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(account.signIn(QStringLiteral("u-1"), QStringLiteral("ann@example.com")));
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("settings.account.deleteRequest"); }));
    QObject* view = find("settings.account.deleteRequest");
    auto* row = view->property("row").value<SupportContactRow*>();
    ASSERT_NE(row, nullptr);
    row->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->showingNoMailAlert(); }));

    // A sync round that fails, and the switch moved elsewhere.
    sync.setLastErrorCode(QStringLiteral("network"));
    sync.setAutoSync(false);
    EXPECT_EQ(view->property("row").value<SupportContactRow*>(), row);
    EXPECT_TRUE(row->showingNoMailAlert());
    EXPECT_EQ(view->findChildren<SupportContactRow*>().size(), 1);

    ASSERT_TRUE(account.signIn(QStringLiteral("u-2"), QStringLiteral("bo@example.com")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.details"); }));
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    const SupportMailContent bo =
        SupportMailContent::deletionRequest(QStringLiteral("bo@example.com"), QStringLiteral("u-2"));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QObject* shown = find("settings.account.deleteRequest");
        auto* current = shown ? shown->property("row").value<SupportContactRow*>() : nullptr;
        return current && current->mail() == bo;
    }));
    EXPECT_EQ(viewWarnings(), QString());
}

TEST_F(SettingsViews, TheTrayPanePermissionShowsOnlyWhileAutoPasteIsOn)
{
    ASSERT_NE(open(QStringLiteral("menuBar")), nullptr);
    EXPECT_FALSE(showing("autoPaste.permission"));
    auto* toggle = find("settings.autoPaste");
    ASSERT_NE(toggle, nullptr);
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("autoPaste.permission"); }));
    EXPECT_TRUE(showing("autoPaste.permission.openSettings"));
    EXPECT_EQ(viewWarnings(), QString());
}

} // namespace
