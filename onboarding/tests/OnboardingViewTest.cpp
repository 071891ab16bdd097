#include "AutoPaste.h"
#include "MemoryAutoPaste.h"
#include "MemoryDefaultsSuite.h"
#include "OnboardingEnvironment.h"
#include "QmlHarness.h"
#include "SteppedAnimationClock.h"

#include <QJSValue>
#include <QQmlContext>
#include <algorithm>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The onboarding over a scripted desktop without an account store.
struct OnboardingViews : ::testing::Test {
    OnboardingViews()
    {
        harness.engine().rootContext()->setContextProperty("testOnboarding", &environment);
    }

    std::unique_ptr<QObject> create(int width, int height)
    {
        return harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.OnboardingFeature
            OnboardingView {
                width: %1; height: %2
                environment: testOnboarding
            }
        )").arg(width).arg(height));
    }

    static void click(QObject* root, const QString& name)
    {
        auto* item = root->findChild<QQuickItem*>(name);
        ASSERT_TRUE(item) << name.toStdString();
        QMetaObject::invokeMethod(item, "clicked");
    }

    static QObject* pager(QObject* root) { return root->property("pager").value<QObject*>(); }

    MemoryAutoPaste desktop;
    MemoryDefaultsSuite defaults;
    AutoPaste autoPaste{desktop, defaults, AutoPaste::Prompts{[] {}, [] {}}};
    OnboardingEnvironment environment{{nullptr, autoPaste, desktop, defaults}};
    QmlHarness harness;
};

} // namespace

TEST_F(OnboardingViews, NextWalksToTheSignInPageWhereNotNowFinishes)
{
    auto root = create(896, 700);
    ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
    QSignalSpy finished(root.get(), SIGNAL(finished()));
    const QStringList keys{"onboarding.next", "onboarding.next", "onboarding.next",
                           "onboarding.next", "onboarding.getStarted"};
    for (int page = 0; page < 5; ++page) {
        EXPECT_EQ(pager(root.get())->property("page").toInt(), page);
        click(root.get(), keys[page]);
    }
    EXPECT_EQ(pager(root.get())->property("page").toInt(), 5);
    auto* footer = root->findChild<QQuickItem*>("onboarding.footer");
    ASSERT_TRUE(footer);
    EXPECT_FALSE(footer->isEnabled());
    EXPECT_EQ(finished.count(), 0);
    click(root.get(), "onboarding.notNow");
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(OnboardingViews, TheConsentPageAsksAndShowsWhatItGot)
{
    auto root = create(375, 647);
    ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
    click(root.get(), "onboarding.skip");
    EXPECT_EQ(pager(root.get())->property("page").toInt(), 4);
    auto* granted = root->findChild<QQuickItem*>("onboarding.accessibilityGranted");
    ASSERT_TRUE(granted);
    EXPECT_FALSE(granted->isVisible());
    click(root.get(), "onboarding.grantAccessibility");
    EXPECT_TRUE(desktop.consent);
    EXPECT_TRUE(granted->isVisible());
    EXPECT_EQ(defaults.boolValue(AutoPaste::defaultsKey), true);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The sparkles' own delay counts from the arrival on the sign-in page, as the cat's rise
// does: the first star lights 0.85 s (plus its own offset) after the page comes, about
// when the cat, after its pause, stands on the split; not 0.4 s later than that.
TEST_F(OnboardingViews, TheSparklesStartAboutWhenTheCatHasRisen)
{
    // Beside it something that keeps moving: while only pauses run, Qt times them with a
    // timer of its own rather than the test's clock.
    auto made = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.OnboardingFeature
        Item {
            property alias canvas: canvas
            OnboardingCanvas { id: canvas; width: 896; height: 700; split: 420; mascotHeight: 150 }
            Item { NumberAnimation on x { from: 0; to: 1; duration: 100000 } }
        }
    )"));
    ASSERT_TRUE(made) << harness.warnings().join('\n').toStdString();
    QObject* canvas = made->property("canvas").value<QObject*>();
    QList<QQuickItem*> sparkles;
    QList<QQuickItem*> below{canvas->findChild<QQuickItem*>("onboarding.loginMascot")};
    while (!below.isEmpty()) {
        QQuickItem* drawn = below.takeFirst();
        if (drawn && drawn->property("name").toString() == QStringLiteral("sparkle"))
            sparkles.append(drawn);
        if (drawn)
            below.append(drawn->childItems());
    }
    ASSERT_EQ(sparkles.size(), 6);
    qreal firstOffset = 1e9;
    for (QQuickItem* sparkle : sparkles) {
        const QVariant spark = sparkle->property("spark");
        const qreal offset = spark.canConvert<QJSValue>()
                                 ? spark.value<QJSValue>().property("offset").toNumber()
                                 : spark.toMap().value("offset").toReal();
        firstOffset = std::min(firstOffset, offset);
    }
    ASSERT_LT(firstOffset, 1.0);
    const qint64 firstStart = qint64((0.85 + firstOffset) * 1000);
    const auto lit = [&] {
        return std::count_if(sparkles.begin(), sparkles.end(),
                             [](QQuickItem* sparkle) { return sparkle->opacity() > 0.05; });
    };

    // Made at the arrival, so that its first step is the first after it.
    SteppedAnimationClock clock;
    canvas->setProperty("isLoginPage", true);
    clock.runFor(firstStart - 50);
    EXPECT_EQ(lit(), 0) << "lit before the cat stands";
    clock.runFor(150);
    EXPECT_GE(lit(), 1) << "still dark " << clock.elapsed() << " ms in";
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// When permission arrives the grant button fades out as the granted line fades in, over
// about a third of a second; the button takes no second press meanwhile.
TEST_F(OnboardingViews, TheGrantButtonAndTheGrantedLineCrossFade)
{
    auto root = create(896, 700);
    ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
    click(root.get(), "onboarding.skip");
    ASSERT_EQ(pager(root.get())->property("page").toInt(), 4);
    auto* grant = root->findChild<QQuickItem*>("onboarding.grantAccessibility");
    auto* granted = root->findChild<QQuickItem*>("onboarding.accessibilityGranted");
    ASSERT_TRUE(grant && granted);
    EXPECT_DOUBLE_EQ(grant->opacity(), 1.0);
    EXPECT_FALSE(granted->isVisible());

    // Made at the press, so that its first step is the first of the fade.
    SteppedAnimationClock clock;
    click(root.get(), "onboarding.grantAccessibility");
    clock.runFor(60);
    EXPECT_TRUE(grant->isVisible() && granted->isVisible());
    EXPECT_GT(grant->opacity(), 0.0);
    EXPECT_LT(grant->opacity(), 1.0);
    EXPECT_GT(granted->opacity(), 0.0);
    EXPECT_LT(granted->opacity(), 1.0);
    EXPECT_FALSE(grant->isEnabled());

    clock.runFor(500);
    EXPECT_FALSE(grant->isVisible());
    EXPECT_DOUBLE_EQ(granted->opacity(), 1.0);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Every page is built at once. With consent given no page writes the switch until the
// consent page is current, and there consent arriving is what writes it; without consent no
// page writes it, the consent page and the sign-in page included.
TEST_F(OnboardingViews, ShowingEveryPageWritesNothing)
{
    const QStringList keys{"onboarding.next", "onboarding.next", "onboarding.next",
                           "onboarding.next", "onboarding.getStarted"};
    for (auto [w, h] : {std::pair{896, 700}, std::pair{375, 647}, std::pair{1200, 1640}}) {
        SCOPED_TRACE(w);
        defaults.remove(AutoPaste::defaultsKey);
        desktop.consent = true;
        auto root = create(w, h);
        ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
        for (int page = 0; page < 4; ++page) {
            ASSERT_EQ(pager(root.get())->property("page").toInt(), page);
            EXPECT_FALSE(defaults.boolValue(AutoPaste::defaultsKey).has_value()) << page;
            click(root.get(), keys[page]);
        }
        ASSERT_EQ(pager(root.get())->property("page").toInt(), 4);
        EXPECT_EQ(defaults.boolValue(AutoPaste::defaultsKey), true);

        defaults.remove(AutoPaste::defaultsKey);
        desktop.consent = false;
        root = create(w, h);
        ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
        for (int page = 0; page < 5; ++page) {
            ASSERT_EQ(pager(root.get())->property("page").toInt(), page);
            click(root.get(), keys[page]);
            EXPECT_FALSE(defaults.boolValue(AutoPaste::defaultsKey).has_value()) << page;
        }
        EXPECT_EQ(pager(root.get())->property("page").toInt(), 5);
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST_F(OnboardingViews, TheGuideNamesTheShortcutAndFollowsTheAutoPasteSwitch)
{
    auto root = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.OnboardingFeature
        GuideView {
            width: 600; height: 800
            topic: "menuBar"
            shortcutText: "Ctrl+Alt+V"
            guideEnvironment: testOnboarding
        }
    )"));
    ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
    auto* step2 = root->findChild<QObject*>("guide.step2.title");
    ASSERT_TRUE(step2);
    EXPECT_TRUE(step2->property("text").toString().contains("Ctrl+Alt+V"));
    root->setProperty("shortcutText", "Ctrl+Shift+Space");
    EXPECT_TRUE(step2->property("text").toString().contains("Ctrl+Shift+Space"));

    auto* label = root->findChild<QObject*>("guide.autoPasteStatus.label");
    ASSERT_TRUE(label);
    const QString off = label->property("text").toString();
    defaults.setBool(AutoPaste::defaultsKey, true);
    EXPECT_NE(label->property("text").toString(), off);

    // The other topics have no guide yet and show nothing.
    root->setProperty("topic", "widget");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(root->findChild<QObject*>("guide.page.menuBar"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Each page's own motion (the cat's blink, the sync page's turning ring and arrows, the
// consent poll, the sign-in page's sparkles) runs while the window shows and rests while
// it is minimized or closed to the tray; brought back from the taskbar, a page does not
// play its entrance again.
TEST_F(OnboardingViews, WhatMovesRestsWhileTheWindowIsMinimizedOrHidden)
{
    auto made = harness.create(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Window
        import Pinora.OnboardingFeature
        Window {
            width: 896; height: 700
            property alias view: view
            OnboardingView { id: view; anchors.fill: parent; environment: testOnboarding }
        }
    )"));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    ASSERT_TRUE(window) << harness.warnings().join('\n').toStdString();
    QObject* view = window->property("view").value<QObject*>();
    window->show();

    auto* page = view->findChild<QObject*>("onboarding.page.copy");
    ASSERT_TRUE(page);
    auto* title = page->findChild<QQuickItem*>("onboarding.page.title");
    ASSERT_TRUE(title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->opacity() == 1.0; }, 5000));
    window->showMinimized();
    window->showNormal();
    EXPECT_EQ(title->opacity(), 1.0) << "the entrance played again";

    struct Stop {
        int page;
        // What moves on it.
        const char* moving;
    };
    const Stop stops[] = {{0, "QQuickSequentialAnimation in OnboardingCopyPage"},
                          {3, "QQuickRotationAnimation in OnboardingSyncPage"},
                          {4, "OnboardingAccessCheck"},
                          {5, "\"onboarding.loginMascot\""}};
    for (const Stop& stop : stops) {
        while (pager(view)->property("page").toInt() < stop.page)
            QMetaObject::invokeMethod(pager(view), "next");
        ASSERT_EQ(pager(view)->property("page").toInt(), stop.page);
        // The sign-in page's sparkles start once its cat has risen.
        EXPECT_EQ(QmlHarness::motionWhileAway(*window, QString::fromLatin1(stop.moving))
                      .join('\n')
                      .toStdString(),
                  "")
            << stop.page;
    }
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
