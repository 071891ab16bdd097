/*
 * Loads the store-unavailable and forced-update screens from small pieces of QML and checks them
 * from C++. Items are found by object name, states are set through properties, and buttons are
 * pressed by invoking their clicked signal. Changes that fade in are waited for, while others are
 * checked at once. Tests end by requiring an empty list of QML warnings, which also catches
 * binding errors and layout loops that no other check would see.
 */
#include "QmlHarness.h"
#include "support/ViewWindow.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Refers to the statically linked QML plugin, so that it is part of the program and "import
// Pinora.HomeFeature" can be resolved.
Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)

using pinora::testing::QmlHarness;

namespace {

// Searches the whole tree below root by objectName. The result is null when the name is absent or
// belongs to something that is not an item, such as a popup.
QQuickItem* child(QObject* root, const char* name)
{
    return root->findChild<QQuickItem*>(QString::fromLatin1(name));
}

} // namespace

TEST(HomeViews, StoreUnavailableShowsTheResetOnlyOnceOffered)
{
    // Declared before the view, so that the view is destroyed while its harness still exists.
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        StoreUnavailableView { width: 640; height: 480 }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    QQuickItem* reset = child(view.get(), "storeUnavailable.reset");
    QQuickItem* retry = child(view.get(), "storeUnavailable.retry");
    ASSERT_TRUE(reset && retry);
    // Nothing has set offersReset yet, so only the retry can be used.
    EXPECT_FALSE(reset->isVisible());
    EXPECT_TRUE(retry->isEnabled());

    view->setProperty("offersReset", true);
    view->setProperty("isResetting", true);
    // The button fades in, so its full opacity is waited for instead of being read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reset->opacity() == 1.0; }, 2000));
    // The text after the check is printed on failure and names the wrong behaviour, not the
    // expected one.
    EXPECT_FALSE(retry->isEnabled()) << "buttons work while a reset runs";
    EXPECT_TRUE(child(view.get(), "storeUnavailable.progress")->isVisible());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// A disk too full for the store says so, with the room needed, and leaves the reset out even
// where one was on offer: freeing space and trying again is the way out.
TEST(HomeViews, StoreUnavailableForWantOfSpaceOffersOnlyTheRetry)
{
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        StoreUnavailableView {
            width: 640; height: 480
            offersReset: true; isShortOfSpace: true; spaceNeeded: 3500000000
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    // Made after the view and so destroyed before it.
    pinora::testing::ViewWindow window(harness, qobject_cast<QQuickItem*>(view.get()));
    QQuickItem* reset = child(view.get(), "storeUnavailable.reset");
    QQuickItem* message = child(view.get(), "storeUnavailable.message");
    ASSERT_TRUE(reset && message);
    // The reset was offered in the QML above, so it is the lack of space that hides it.
    EXPECT_FALSE(reset->isVisible());
    EXPECT_TRUE(child(view.get(), "storeUnavailable.retry")->isVisible());
    // Sizes in decimal units, as the desktop's file manager and disk tools give them.
    const std::pair<qint64, const char*> amounts[] = {
        {3'500'000'000, "3.5 GB"}, {714'299'802, "714.3 MB"}};
    // The amounts tell decimal from binary units: 714,299,802 bytes are 714.3 MB when divided by a
    // million but about 681.2 with 1024 as the base. Changing the property on a live view also
    // shows that the message follows it.
    for (const auto& [bytes, shown] : amounts) {
        // A QML number is a double, which holds byte counts of this size exactly.
        view->setProperty("spaceNeeded", double(bytes));
        EXPECT_TRUE(message->property("text").toString().contains(QString::fromLatin1(shown)))
            << shown << ": " << message->property("text").toString().toStdString();
    }
    // The loop ended on the smaller amount; the picture is to show the larger one.
    view->setProperty("spaceNeeded", 3'500'000'000.0);
    window.shoot(QStringLiteral("store-no-space"));

    // The offer was only held back: once space is no longer the trouble, the reset appears without
    // being offered again.
    view->setProperty("isShortOfSpace", false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reset->opacity() == 1.0; }, 2000));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The reset's spinner turns only while the window shows.
TEST(HomeViews, StoreUnavailableSpinnerRestsWhileTheWindowIsAway)
{
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        StoreUnavailableView { width: 640; height: 480; offersReset: true; isResetting: true }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    pinora::testing::ViewWindow window(harness, qobject_cast<QQuickItem*>(view.get()));
    // The list of moving things is joined into one string, so a failure prints what was still in
    // motion.
    EXPECT_EQ(QmlHarness::motionWhileAway(window.window(), QStringLiteral("BusySpinner"))
                  .join('\n')
                  .toStdString(),
              "");
    // Back in view, the wheel fades in again.
    auto* wheel = child(view.get(), "storeUnavailable.progress")->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(wheel);
    // The fade takes time, and the picture below needs the wheel fully drawn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wheel->opacity() == 1.0; }, 5000));
    window.shoot(QStringLiteral("store-resetting"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The reset's confirmation lays itself out in one pass, in a window as the program shows it.
TEST(HomeViews, StoreUnavailableResetConfirmationOpensWithoutALayoutLoop)
{
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        StoreUnavailableView { offersReset: true }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(view.get());
    // A plain window is used because the view has no size of its own in this test and must get one
    // only after it was made.
    QQuickWindow window;
    window.resize(640, 480);
    // Sized by its window after it was made, as the main window's loader does.
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(640, 480));
    window.show();
    // The layout is checked in a window that is really on screen, so exposure comes first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Looked up as a QObject because a Qt Quick popup is not an item, and child() would return
    // null for it.
    auto* dialog = view->findChild<QObject*>(QStringLiteral("storeUnavailable.confirmReset"));
    ASSERT_TRUE(dialog);
    QQuickItem* reset = child(view.get(), "storeUnavailable.reset");
    ASSERT_TRUE(reset);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reset->opacity() == 1.0; }, 2000));
    // Emits the signal directly, so the click does not depend on where the button lies or on the
    // mouse.
    QMetaObject::invokeMethod(reset, "clicked");
    // A popup reports "opened" only after its opening transition has finished, so the height below
    // is the settled one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 5000));
    EXPECT_GT(dialog->property("height").toReal(), 0);
    // A picture is saved only when this variable names a directory; ordinary runs write nothing.
    const QString shots = qEnvironmentVariable("PINORA_VIEW_SHOTS");
    if (!shots.isEmpty())
        window.grabWindow().save(shots + QStringLiteral("/store-reset-confirmation.png"));
    // This is the check for the layout loop, which Qt reports as a warning while the dialog still
    // opens.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    // The window is destroyed before the view, having been declared later, so the view is taken
    // out of its content item first.
    root->setParentItem(nullptr);
}

// At a height of 200 the content does not fit, and the view must report an overflow that can be
// scrolled.
TEST(HomeViews, StoreUnavailableScrollsInsteadOfCuttingOff)
{
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        StoreUnavailableView { width: 480; height: 200; offersReset: true }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* flickable = view->findChild<QQuickItem*>(QString(), Qt::FindChildrenRecursively);
    ASSERT_TRUE(flickable);
    bool overflows = false;
    // The scrolling part is found by its property and not by name. Objects without "overflows"
    // give an invalid QVariant and are passed over; if several have it, the last one found
    // decides.
    for (QObject* object : view->findChildren<QObject*>()) {
        const QVariant value = object->property("overflows");
        if (value.isValid())
            overflows = value.toBool();
    }
    EXPECT_TRUE(overflows);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST(HomeViews, ForcedUpdateShowsTheButtonOnceTheUpdaterStarted)
{
    QmlHarness harness;
    // The updater is a small QML object with just the members this test needs. It starts with both
    // flags off and counts the checks asked for, and the alias lets the test reach it from C++.
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        Item {
            width: 640; height: 480
            property alias screen: screen
            QtObject {
                id: updater
                property bool isStarted: false
                property bool canCheckForUpdates: false
                property int checks: 0
                function checkForUpdates() { checks += 1 }
            }
            property alias updater: updater
            ForcedUpdateView { id: screen; anchors.fill: parent; updater: updater }
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    QQuickItem* button = child(view.get(), "forcedUpdate.check");
    auto* updater = view->property("updater").value<QObject*>();
    ASSERT_TRUE(button && updater);
    EXPECT_FALSE(button->isVisible());

    updater->setProperty("isStarted", true);
    // Having started is enough to show the button; whether it can be pressed depends on
    // canCheckForUpdates alone.
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->isEnabled()) << "a check is already running";
    updater->setProperty("canCheckForUpdates", true);
    EXPECT_TRUE(button->isEnabled());
    QMetaObject::invokeMethod(button, "clicked");
    // One click must lead to exactly one check.
    EXPECT_EQ(updater->property("checks").toInt(), 1);
    pinora::testing::ViewWindow window(harness, qobject_cast<QQuickItem*>(view.get()));
    window.shoot(QStringLiteral("forced-update"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// A program without an updater (a test host, a start before the tray is up) still shows the
// screen, with no button and without reading a missing updater.
TEST(HomeViews, ForcedUpdateWithoutAnUpdaterShowsNoButton)
{
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        ForcedUpdateView { width: 640; height: 480; updater: null }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    QQuickItem* button = child(view.get(), "forcedUpdate.check");
    // The button has to exist even when hidden, or the check below would read a null pointer.
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
    // Reading a property of a null updater would raise a QML type error, which would turn up in
    // this list.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
