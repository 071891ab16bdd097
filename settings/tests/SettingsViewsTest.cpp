/*
 * Loads the settings window's QML over the fixture's services and checks what it shows. A test
 * opens a pane through the scene, finds objects by name, then either invokes their signals or
 * changes the stores underneath, and waits where the view needs the event loop to catch up.
 * Warnings printed by the views are collected and compared as well, so a broken binding can fail a
 * test whose items all appear. The arithmetic that places the window is tested apart, on plain
 * rectangles.
 */
#include "AutoPaste.h"
#include "L10n.h"
#include "QmlHarness.h"
#include "SettingsFixture.h"
#include "SettingsRouter.h"
#include "SettingsScene.h"
#include "SettingsViewModel.h"
#include "ShortcutRecorder.h"
#include "ShortcutsTab.h"
#include "SupportContactRow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The macro refers to each statically linked QML module's plugin, which keeps the linker from
// dropping it; without that, the engine could not import the modules.
Q_IMPORT_QML_PLUGIN(Pinora_SettingsFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The fixture base is constructed before the members, so the environment exists by the time the
// scene below takes it.
struct SettingsViews : ::testing::Test, SettingsFixture {
    // Without a pane the window starts on the guides, unless the router holds a request. Calling
    // it again with the window open returns the same window.
    QQuickWindow* open(const QString& pane = QString())
    {
        scene.open(pane);
        return scene.window();
    }

    // Searches the window's object tree by objectName and gives null when there is no window or no
    // match. Pages are made and destroyed as the state changes, so a result should be looked up
    // again after a change that may replace its page.
    QObject* find(const char* name)
    {
        return scene.window() ? scene.window()->findChild<QObject*>(QString::fromLatin1(name))
                              : nullptr;
    }

    // isVisible() is the effective visibility in Qt Quick, so an item inside a hidden page counts
    // as not showing even if its own flag is on. A missing item counts as not showing too.
    bool showing(const char* name)
    {
        auto* item = qobject_cast<QQuickItem*>(find(name));
        return item && item->isVisible();
    }

    // What the views printed; the offscreen platform's note that it cannot raise a window
    // is not theirs.
    QString viewWarnings() const
    {
        // Works on a copy, so the harness keeps its full list for the messages of failed
        // assertions.
        QStringList own = harness.warnings();
        own.removeIf([](const QString& line) { return line.startsWith("This plugin does not support"); });
        return own.join(QLatin1Char('\n'));
    }

    QmlHarness harness;
    SettingsRouter router;
    // Declared after the engine and the router it uses, so it is destroyed before them.
    SettingsScene scene{harness.engine(), *environment, router};
};

TEST_F(SettingsViews, EveryPaneLoadsInTheFixedWindow)
{
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr) << harness.warnings().join('\n').toStdString();
    EXPECT_EQ(window->size(), QSize(820, 560));
    EXPECT_TRUE(showing("settings.guides"));
    // The list ends on the guides, so coming back to the pane the window started on is covered as
    // well.
    for (const char* pane : {"account", "menuBar", "shortcuts", "about", "guides"}) {
        router.request(QString::fromLatin1(pane));
        // Each pane's root carries the pane's raw value in its object name, such as
        // settings.menuBar.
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
    // Taken from the environment and not written out, so the test holds whatever the shortcut is
    // set to; it must not be empty, as every text contains an empty string.
    const QString shortcut = environment->menuBarShortcutText();
    ASSERT_FALSE(shortcut.isEmpty());
    EXPECT_TRUE(step2->property("text").toString().contains(shortcut));
    // The auto-paste row is there and reads the switch as stored: off.
    auto* status = find("guide.autoPasteStatus.label");
    ASSERT_TRUE(status);
    // No stored value at all reads as off, and showing the guide must not have written one.
    EXPECT_FALSE(defaults.boolValue(AutoPaste::defaultsKey).has_value());
    EXPECT_EQ(viewWarnings(), QString());
}

TEST_F(SettingsViews, OnlyOneWindowAndARequestWaitingForItIsShown)
{
    // Requested before there is a window: the window must open on this pane and take the request,
    // leaving the router empty.
    router.setPendingPane(SettingsPane::shortcuts);
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(showing("settings.shortcuts"));
    EXPECT_EQ(router.pendingPane(), std::nullopt);
    EXPECT_EQ(open(QStringLiteral("about")), window);
    EXPECT_TRUE(showing("settings.about"));

    // Closed is gone; the next one starts afresh on the guides.
    QPointer<QQuickWindow> closed(window);
    // The pointer turns null only when the window is destroyed, so the wait below is for its
    // deletion and not just for its hiding. From then on the plain window pointer must not be
    // used.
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
    // The rows run in order on one open window: the first signs in, the second signs out, and the
    // last two stay signed out while the code and the reset change.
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
        // The code goes in first, so whatever reads the state after setResetting sees both values
        // of the row together.
        sync.code = c.code;
        sync.setResetting(c.resetting);
        EXPECT_TRUE(QTest::qWaitFor([&] { return showing(c.shown); })) << c.shown;
        for (const char* other : {"settings.account.details", "settings.account.signingOut",
                                  "settings.account.cleanup", "settings.account.login"}) {
            // A QByteArray on one side makes this compare the characters; two plain char pointers
            // would compare addresses.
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
    // With nobody signed in, the reset alone gives the signingOut state, and with it the spinner.
    sync.setResetting(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signingOut"); }));
    // An empty result means no spinner moved while the window was away. Joining the entries prints
    // them when the check fails.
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
    // Read straight after the change with no wait, so the label has to follow the shortcut store
    // at once.
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Ctrl+Alt+K"));
    shortcuts.resetAll();
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Ctrl+Alt+V"));
}

TEST_F(SettingsViews, SigningOutOnTheDetailsPageReturnsToTheSummary)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(account.signIn());
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    // Emits the button's signal directly, which runs its handler without a mouse position or an
    // active window. It would also run for a disabled button, so tests that care about that read
    // the enabled property.
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signOut"); }));
    // This button belongs to the summary, so its absence shows that the details page has replaced
    // it.
    EXPECT_FALSE(showing("settings.account.details"));

    // The store signs out from outside the page. The pane must leave the details, which need a
    // user, and offer the login.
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
    // Opens the sheet through the model, as the sign-in itself is done on the store and not in the
    // sheet's fields.
    model->requestLogin();
    QObject* sheet = find("settings.login.sheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("visible").toBool(); }));
    // The starting point is checked first, or the changes after the sign-in would prove nothing.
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
    // The sheet's closing must reach the model as well; if it still said login, the next request
    // would count as no change and open nothing.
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

    // No sign-out lies between the two accounts, so the page must react to the change of user and
    // not only to the user going away.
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
    // Waits for the object to exist, not to be visible, since only its row is needed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("settings.account.deleteRequest"); }));
    QObject* view = find("settings.account.deleteRequest");
    // The row is a C++ object held in a property of the view; its address is kept to tell the same
    // row from a new one that looks alike.
    auto* row = view->property("row").value<SupportContactRow*>();
    ASSERT_NE(row, nullptr);
    row->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->showingNoMailAlert(); }));

    // A sync round that fails, and the switch moved elsewhere.
    sync.setLastErrorCode(QStringLiteral("network"));
    sync.setAutoSync(false);
    // The same address proves the row was not made again, which would have lost the open alert.
    // The count below rules out a second row beside it.
    EXPECT_EQ(view->property("row").value<SupportContactRow*>(), row);
    EXPECT_TRUE(row->showingNoMailAlert());
    EXPECT_EQ(view->findChildren<SupportContactRow*>().size(), 1);

    ASSERT_TRUE(account.signIn(QStringLiteral("u-2"), QStringLiteral("bo@example.com")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.details"); }));
    // The new account has put the pane back on the summary, so the details have to be opened
    // again.
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    const SupportMailContent bo =
        SupportMailContent::deletionRequest(QStringLiteral("bo@example.com"), QStringLiteral("u-2"));
    // The old view and row may be gone, so each poll looks them up afresh and accepts that there
    // are none while the page is being made. The mail is compared because its content depends on
    // the address and the uid.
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
    // In Qt Quick Controls toggle() only flips the checked state, while toggled announces a user's
    // own action. Both are needed to stand in for a click.
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("autoPaste.permission"); }));
    EXPECT_TRUE(showing("autoPaste.permission.openSettings"));
    EXPECT_EQ(viewWarnings(), QString());
}

// The colour a button's text is drawn in now.
QColor buttonTextOf(QObject* button)
{
    // The palette is itself an object with the colours as properties. A button without one gives
    // an invalid colour.
    auto* palette = qvariant_cast<QObject*>(button->property("palette"));
    return palette ? palette->property("buttonText").value<QColor>() : QColor();
}

// A button that cannot be used now is drawn unlike one that can: restoring all defaults
// while there are none, signing out while a sign-out runs.
TEST_F(SettingsViews, ButtonsThatCannotBeUsedLookIt)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(account.signIn(QStringLiteral("u-1"), QStringLiteral("ann@example.com")));
    ASSERT_NE(open(QStringLiteral("shortcuts")), nullptr);
    QObject* resetAll = find("shortcuts.resetAll");
    ASSERT_NE(resetAll, nullptr);
    // No shortcut differs from its default yet, so there is nothing to restore and the disabled
    // colour can be taken here.
    ASSERT_FALSE(resetAll->property("enabled").toBool());
    const QColor unusable = buttonTextOf(resetAll);
    ASSERT_EQ(
        shortcuts.set(ShortcutCombo{"e", 26, ShortcutModifier::command}, ShortcutAction::sync).kind,
        ShortcutChangeResult::Kind::saved);
    // One changed shortcut is enough to enable the button, and it must do so without a wait.
    ASSERT_TRUE(resetAll->property("enabled").toBool());
    EXPECT_NE(buttonTextOf(resetAll), unusable);

    router.request(QStringLiteral("account"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.details"); }));
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signOut"); }));
    QObject* signOut = find("settings.account.signOut");
    ASSERT_TRUE(signOut->property("enabled").toBool());
    const QColor destructive = buttonTextOf(signOut);
    // The user stays signed in, so the details page remains and only the button changes, from its
    // destructive colour to the disabled one.
    sync.setResetting(true);
    ASSERT_FALSE(signOut->property("enabled").toBool());
    EXPECT_NE(buttonTextOf(signOut), destructive);
    // Both buttons must share one disabled look, although their usable colours have different
    // purposes.
    EXPECT_EQ(buttonTextOf(signOut), unusable);
    EXPECT_EQ(viewWarnings(), QString());
}

// Every button of the shortcuts pane is reached with Tab, and Space starts a recording.
TEST_F(SettingsViews, TheRecordersAreReachedWithTheKeyboard)
{
    // With the sync shortcut changed, its own reset button and the one for all shortcuts have
    // something to restore; a disabled button would be skipped by Tab.
    ASSERT_EQ(
        shortcuts.set(ShortcutCombo{"e", 26, ShortcutModifier::command}, ShortcutAction::sync).kind,
        ShortcutChangeResult::Kind::saved);
    QQuickWindow* window = open(QStringLiteral("shortcuts"));
    ASSERT_NE(window, nullptr);
    // Key focus belongs to the active window, so the presses below need it activated first.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The rows are made by repeaters, which leave them out of the window's object tree.
    QHash<QString, QQuickItem*> reached;
    // Stops at the button that restores everything, or after 40 presses, so a focus chain that
    // never gets there fails the checks below and does not hang the test.
    for (int press = 0; press < 40 && !reached.contains("shortcuts.resetAll"); ++press) {
        QTest::keyClick(window, Qt::Key_Tab);
        // The focus may be on no item after a press, and such a step is passed over.
        if (QQuickItem* item = window->activeFocusItem())
            reached.insert(item->objectName(), item);
    }
    for (const char* name : {"shortcuts.record.cardSlots", "shortcuts.record.sync",
                             "shortcuts.reset.sync", "shortcuts.record.menuBarPanel"})
        EXPECT_TRUE(reached.contains(QString::fromLatin1(name)))
            << name << ": " << reached.keys().join(' ').toStdString();

    // The model behind the pane tells which action is recording, which the button itself need not
    // show.
    auto* tab = find("settings.shortcuts")->property("tab").value<ShortcutsTab*>();
    ASSERT_NE(tab, nullptr);
    // Taken from the items collected on the way, because find() does not see what repeaters make.
    QQuickItem* newTextCard = reached.value("shortcuts.record.newTextCard");
    ASSERT_NE(newTextCard, nullptr);
    newTextCard->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return tab->recordingAction() == ShortcutAction::newTextCard; }));
    EXPECT_EQ(viewWarnings(), QString());
}

// Ctrl+W closes the window as it closes the main window, except while a row records, which
// takes the keys as the combination the user is giving it.
TEST_F(SettingsViews, CtrlWClosesTheWindowUnlessARowRecords)
{
    // A guarded pointer, as a successful Ctrl+W may destroy the window and the last wait must be
    // able to notice that.
    QPointer<QQuickWindow> window = open(QStringLiteral("shortcuts"));
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* tab = find("settings.shortcuts")->property("tab").value<ShortcutsTab*>();
    ASSERT_NE(tab, nullptr);
    ShortcutRecorder* record = tab->recorder(ShortcutAction::newTextCard);
    ASSERT_NE(record, nullptr);
    record->toggleRecording();
    ASSERT_EQ(tab->recordingAction(), ShortcutAction::newTextCard);

    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Lets a close that was only queued take effect, so the checks below would catch it. The
    // window must survive, as the test goes on to use it.
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());

    // Ended explicitly, so the next Ctrl+W does not depend on what the recorder made of the first
    // one.
    record->stopRecording();
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    // Hidden or already destroyed both count as closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }));
    EXPECT_EQ(viewWarnings(), QString());
}

// The window opens over the main window, or centred on the screen without one in view.
TEST(SettingsPlacementTest, OverTheAnchorElseCentredAndAlwaysOnTheScreen)
{
    struct Case {
        const char* name;
        std::optional<QRect> anchor;
        QRect expected;
    };
    // The usable area starts at y 30, so a window kept on the screen can be told from one merely
    // kept above 0.
    const QRect screen(0, 30, 1920, 1050);
    const QSize size(820, 560);
    // The window is centred on the anchor, then pushed back inside the screen. Over the main
    // window, x is 100 + (896 - 820) / 2 = 138 and y is 100 + (700 - 560) / 2 = 170. By the right
    // edge, x would be 1500 - 210 = 1290 but may be at most 1920 - 820 = 1100. Near the top left,
    // -310 and -230 become 0 and 30.
    const Case cases[] = {
        {"over the main window", QRect(100, 100, 896, 700), QRect(138, 170, 820, 560)},
        {"centred without one", std::nullopt, QRect(550, 275, 820, 560)},
        {"kept on the screen by the right edge", QRect(1500, 400, 400, 300),
         QRect(1100, 270, 820, 560)},
        {"kept below the top", QRect(0, 0, 200, 100), QRect(0, 30, 820, 560)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsScene::placement(size, c.anchor, screen), c.expected) << c.name;
    // Larger than the screen: its top left corner shows.
    EXPECT_EQ(SettingsScene::placement(QSize(2000, 1200), std::nullopt, screen).topLeft(),
              screen.topLeft());
}

TEST_F(SettingsViews, ItOpensOverTheMainWindow)
{
    QWindow main;
    main.setGeometry(100, 200, 400, 200);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The anchor is given as a function that returns the window, and it must be set before the
    // scene opens.
    scene.setAnchor([&main]() -> QWindow* { return &main; });
    QQuickWindow* window = open();
    ASSERT_NE(window, nullptr);
    QScreen* screen = main.screen();
    ASSERT_NE(screen, nullptr);
    // Expected through the same placement function as above, using the anchor's frame and the
    // screen's usable area, so this test covers only what the scene feeds into it.
    const QRect expected =
        SettingsScene::placement(window->size(), main.frameGeometry(), screen->availableGeometry());
    // If the expected place were the screen's own corner, a window that ignored the anchor could
    // pass by chance.
    ASSERT_NE(expected.topLeft(), screen->availableGeometry().topLeft());
    EXPECT_EQ(window->framePosition(), expected.topLeft());
}

// What the tray panel and the onboarding change reaches the open tray pane.
TEST_F(SettingsViews, TheAutoPasteSwitchFollowsChangesMadeElsewhere)
{
    ASSERT_NE(open(QStringLiteral("menuBar")), nullptr);
    QObject* toggle = find("settings.autoPaste");
    ASSERT_NE(toggle, nullptr);
    ASSERT_FALSE(toggle->property("checked").toBool());

    // The panel's "Turn On Auto-Paste".
    autoPaste.setEnabled(true);
    // Read with no wait: the switch must follow the shared setting at once, while the permission
    // row below may take a moment to appear.
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("autoPaste.permission"); }));

    // Switched off here, then on again elsewhere.
    QMetaObject::invokeMethod(toggle, "toggle");
    QMetaObject::invokeMethod(toggle, "toggled");
    ASSERT_FALSE(autoPaste.isEnabled());
    // This change comes after the control was used by hand, so it shows that using the switch does
    // not stop it from following the setting.
    autoPaste.setEnabled(true);
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(viewWarnings(), QString());
}

TEST_F(SettingsViews, ACopyOfTheSupportAddressThatFailedSaysSo)
{
    // Makes the fixture's clipboard step fail; set before the copy button is pressed.
    copySucceeds = false;
    ASSERT_NE(open(QStringLiteral("about")), nullptr);
    QObject* contact = find("settings.contact");
    ASSERT_NE(contact, nullptr);
    auto* row = contact->property("row").value<SupportContactRow*>();
    ASSERT_NE(row, nullptr);
    row->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.contact.copyEmail"); }));
    QMetaObject::invokeMethod(find("settings.contact.copyEmail"), "clicked");
    QObject* address = find("settings.contact.address");
    ASSERT_NE(address, nullptr);
    // The failure text takes the place of the address, so the user is not left thinking the copy
    // worked.
    EXPECT_EQ(address->property("text").toString(), l10n::text(QStringLiteral("toast.copyFailed")));
    // Here exactly one warning is expected, so any further line from the views still fails the
    // test.
    EXPECT_EQ(viewWarnings(),
              QStringLiteral("the support address could not be put on the clipboard"));
}

// During maintenance, signed out: the maintenance notice first, the login footer under it.
TEST_F(SettingsViews, TheMaintenanceNoticeComesBeforeTheLoginFooter)
{
    // Nobody signs in in this test, so maintenance brings up the notice and the missing user
    // brings up the footer.
    maintenance = true;
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    auto* notice = qobject_cast<QQuickItem*>(find("settings.account.maintenance"));
    auto* footer = qobject_cast<QQuickItem*>(find("settings.account.loginFooter"));
    ASSERT_TRUE(notice && footer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible() && footer->isVisible(); }));
    // The two may have different parents, and an item's own y is relative to its parent, so both
    // are mapped to the scene first.
    EXPECT_LT(notice->mapToScene(QPointF(0, 0)).y(), footer->mapToScene(QPointF(0, 0)).y());
    EXPECT_EQ(viewWarnings(), QString());
}

// The push round before the sign-out's question shows that it is working.
TEST_F(SettingsViews, TheSignOutShowsItsLastPush)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(account.signIn(QStringLiteral("u-1"), QStringLiteral("ann@example.com")));
    // Holds the push that precedes the question. It has to exist before the sign-out button is
    // pressed, or the progress could be over before it is seen.
    lastPush = std::make_unique<Gate>();
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signOut"); }));
    EXPECT_FALSE(showing("settings.account.signOutProgress"));

    QMetaObject::invokeMethod(find("settings.account.signOut"), "clicked");
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("settings.account.signOutProgress"); }));
    // A second press must not start another round while this one is pushing.
    EXPECT_FALSE(find("settings.account.signOut")->property("enabled").toBool());

    lastPush->open();
    QObject* question = find("settings.account.signOutConfirm");
    ASSERT_NE(question, nullptr);
    // Once the push ends, the question takes over from the progress indicator.
    EXPECT_TRUE(QTest::qWaitFor([&] { return question->property("visible").toBool(); }));
    EXPECT_FALSE(showing("settings.account.signOutProgress"));
    EXPECT_EQ(viewWarnings(), QString());
}

// The sign-out question is the details page's own: made again after a pane switch it starts
// closed, also when another account signed in meanwhile.
TEST_F(SettingsViews, TheSignOutQuestionStartsClosedWhenTheDetailsAreMadeAgain)
{
    ASSERT_TRUE(started);
    ASSERT_TRUE(account.signIn(QStringLiteral("u-1"), QStringLiteral("ann@example.com")));
    ASSERT_NE(open(QStringLiteral("account")), nullptr);
    // Goes from the summary to the details page and tells whether it came up; used again after the
    // pane was left.
    const auto openDetails = [&] {
        QMetaObject::invokeMethod(find("settings.account.details"), "clicked");
        return QTest::qWaitFor([&] { return showing("settings.account.signOut"); });
    };
    // A question that does not exist counts as not asking, since it goes away together with its
    // page.
    const auto asking = [&] {
        QObject* question = find("settings.account.signOutConfirm");
        return question && question->property("visible").toBool();
    };
    ASSERT_TRUE(openDetails());
    QMetaObject::invokeMethod(find("settings.account.signOut"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor(asking));

    // Leaves with the question still open. It must be dropped with the page, as the model behind
    // the window lives on and would otherwise open it again.
    router.request(QStringLiteral("guides"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.guides"); }));
    router.request(QStringLiteral("account"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showing("settings.account"); }));
    ASSERT_TRUE(openDetails());
    // Gives a question that opens late the chance to appear before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(asking());

    // Asked for Ann; Bo signs in while the question is open: it goes.
    QMetaObject::invokeMethod(find("settings.account.signOut"), "clicked");
    ASSERT_TRUE(QTest::qWaitFor(asking));
    ASSERT_TRUE(account.signIn(QStringLiteral("u-2"), QStringLiteral("bo@example.com")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asking(); }));
    EXPECT_EQ(viewWarnings(), QString());
}

} // namespace
