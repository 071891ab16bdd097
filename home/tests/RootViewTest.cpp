/*
 * Checks which of three screens the root view shows as the update requirement and the onboarding
 * state change. The fixture passes a selector over in-memory defaults to the home environment and
 * hands both environments to QML as context properties. The answer is read back as the object name
 * of the item in the view's loader. One test sets the states before the view exists, the other
 * changes them while it is shown.
 */
#include "AutoPaste.h"
#include "HomeFixture.h"
#include "MemoryAutoPaste.h"
#include "OnboardingEnvironment.h"
#include "QmlHarness.h"
#include "RootScreen.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The QML modules are linked in statically. Without these references the linker may drop a plugin,
// and the matching import in QML would fail.
Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_CardActionsPlugin)
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The root view over an in-memory library, with the standard suite of the test's own.
struct RootViewFixture : HomeFixture {
    RootViewFixture()
    {
        // The selector goes into the services before the environment is made from them, which is
        // why environment is a pointer filled here and not in the member list.
        services.rootScreen = &selector;
        environment = std::make_unique<HomeEnvironment>(services);
        harness.engine().rootContext()->setContextProperty("testEnvironment", environment.get());
        harness.engine().rootContext()->setContextProperty("testOnboarding", &onboarding);
    }

    std::unique_ptr<QObject> create()
    {
        // testEnvironment and testOnboarding resolve through the root context filled in the
        // constructor, so they must be set before this runs. The inline updater lets the view load
        // without a real one.
        return harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.HomeFeature
            RootView {
                width: 800; height: 600
                environment: testEnvironment
                onboardingEnvironment: testOnboarding
                updater: QtObject {
                    property bool isStarted: true
                    property bool canCheckForUpdates: true
                    function checkForUpdates() {}
                }
            }
        )"));
    }

    // The object name of the screen the root view shows.
    static QString shown(QObject* root)
    {
        // A missing loader or an empty one gives an empty string, so the comparison in the test
        // fails instead of a null pointer being read.
        auto* loader = root->findChild<QObject*>(QStringLiteral("rootView.screen"));
        auto* item = loader ? loader->property("item").value<QObject*>() : nullptr;
        return item ? item->objectName() : QString();
    }

    // Members are built in this order and destroyed in reverse. The suite and the desktop come
    // before the objects made from them, and the harness, declared last, goes before the
    // environments its QML uses.
    MemoryDefaultsSuite standardDefaults;
    RootScreenSelector selector{standardDefaults};
    MemoryAutoPaste desktop;
    AutoPaste autoPaste{desktop, standardDefaults};
    OnboardingEnvironment onboarding{{nullptr, autoPaste, desktop, standardDefaults}};
    HomeEnvironment::Services services = HomeFixture::services();
    std::unique_ptr<HomeEnvironment> environment;
    QmlHarness harness;
};

} // namespace

TEST(RootView, AnUpdateRequirementWinsThenTheFinishedOnboardingLeadsHome)
{
    struct Case {
        bool updateRequired;
        bool onboardingCompleted;
        const char* screen;
    };
    const Case cases[] = {
        {false, false, "onboarding"},
        {false, true, "home"},
        {true, false, "forcedUpdate"},
        {true, true, "forcedUpdate"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row, or the completed onboarding of the second row would carry
        // over into the third.
        RootViewFixture fixture;
        if (c.onboardingCompleted)
            fixture.selector.completeOnboarding();
        fixture.selector.setUpdateRequired(c.updateRequired);
        auto root = fixture.create();
        ASSERT_TRUE(root) << fixture.harness.warnings().join('\n').toStdString();
        EXPECT_EQ(RootViewFixture::shown(root.get()), c.screen)
            << c.updateRequired << " " << c.onboardingCompleted;
        EXPECT_TRUE(fixture.harness.warnings().isEmpty())
            << fixture.harness.warnings().join('\n').toStdString();
    }
}

TEST(RootView, FinishingTheOnboardingShowsHomeAtOnceAndARequirementReplacesIt)
{
    RootViewFixture fixture;
    auto root = fixture.create();
    ASSERT_TRUE(root) << fixture.harness.warnings().join('\n').toStdString();
    EXPECT_EQ(RootViewFixture::shown(root.get()), "onboarding");

    // Skip to the consent page, on to the sign-in page, and leave it without signing in.
    for (const char* button : {"onboarding.skip", "onboarding.getStarted", "onboarding.notNow"}) {
        auto* item = root->findChild<QQuickItem*>(QString::fromLatin1(button));
        ASSERT_TRUE(item) << button;
        // Emits the signal directly, so the handlers run without a mouse event. The next button is
        // looked up only after this click has taken effect.
        QMetaObject::invokeMethod(item, "clicked");
    }
    EXPECT_EQ(RootViewFixture::shown(root.get()), "home");
    EXPECT_EQ(fixture.standardDefaults.boolValue(RootScreens::onboardingCompletedKey), true);
    // The home screen's launch work seeds the starter folders.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Folder::live(*fixture.context).size() == 2; }, 5000));

    fixture.selector.setUpdateRequired(true);
    EXPECT_EQ(RootViewFixture::shown(root.get()), "forcedUpdate");
    // The finished onboarding still counts beneath the requirement, so lifting it leads home and
    // not back to the onboarding.
    fixture.selector.setUpdateRequired(false);
    EXPECT_EQ(RootViewFixture::shown(root.get()), "home");
    EXPECT_TRUE(fixture.harness.warnings().isEmpty())
        << fixture.harness.warnings().join('\n').toStdString();
}
