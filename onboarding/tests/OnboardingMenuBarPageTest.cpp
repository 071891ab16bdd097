/*
 * Loads the menu bar page from QML and checks its sample cards and its entrance. Items are found
 * by object name and read through their properties, so renaming either in the QML breaks these
 * tests. The entrance runs on a stepped clock, which makes the delays exact rather than dependent
 * on the machine. Each test ends by requiring that the harness collected no QML warnings.
 */
#include "OnboardingMock.h"
#include "QmlHarness.h"
#include "SteppedAnimationClock.h"
#include "TestSupport.h"
#include "VisualTree.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// A statically linked QML plugin must be imported by name, or the linker may drop it and the QML
// import fails.
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The caller owns the page. Each test declares its harness first, so the page is destroyed before
// the harness that made it.
std::unique_ptr<QObject> createPage(QmlHarness& harness)
{
    return harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.OnboardingFeature
        OnboardingMenuBarPage { width: 896; height: 700 }
    )"));
}

} // namespace

// Six different sample cards in reading order, each with its key; the link card shows
// the address as host and path.
TEST(OnboardingMenuBarPage, ThePanelShowsEachSampleCardOnce)
{
    QmlHarness harness;
    auto page = createPage(harness);
    ASSERT_TRUE(page) << harness.warnings().join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QSet<QString> seen;
    for (int number = 1; number <= 6; ++number) {
        auto* card = findItem(root, QStringLiteral("onboarding.mock.card.%1").arg(number));
        ASSERT_TRUE(card) << number;
        const QString title = card->property("shownTitle").toString();
        const QString body = card->property("shownBody").toString();
        // Title and body are joined by a newline, so cards may share one of the two but not both.
        EXPECT_FALSE(seen.contains(title + u'\n' + body)) << title.toStdString();
        seen.insert(title + u'\n' + body);
        auto* key = findItem(card, QStringLiteral("onboarding.mock.key"));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->property("text").toString(), QStringLiteral("Ctrl+%1").arg(number));
    }
    EXPECT_FALSE(findItem(root, QStringLiteral("onboarding.mock.card.7")));
    auto* link = findItem(root, QStringLiteral("onboarding.mock.card.4"));
    EXPECT_EQ(link->property("shownBody").toString(), OnboardingMock::linkHostAndPath());
    EXPECT_FALSE(OnboardingMock::linkHostAndPath().contains(QLatin1String("://")));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The tray comes in first, 0.18 s after the page became current, the panel under it at
// 0.34 s; leaving the page hides both at once for the next visit.
TEST(OnboardingMenuBarPage, TheTrayComesInBeforeThePanel)
{
    QmlHarness harness;
    auto page = createPage(harness);
    ASSERT_TRUE(page) << harness.warnings().join('\n').toStdString();
    auto* strip = page->findChild<QQuickItem*>(QStringLiteral("onboarding.mock.strip"));
    auto* panel = page->findChild<QQuickItem*>(QStringLiteral("onboarding.mock.panel"));
    ASSERT_TRUE(strip && panel);

    // Created after loading and just before activation, so the steps count from the moment the
    // page becomes current.
    SteppedAnimationClock clock;
    page->setProperty("isActive", true);
    // Running totals are 170, 210, 320 and 380 ms, which bracket the two starts at 180 and 340
    // from both sides.
    clock.runFor(170);
    EXPECT_EQ(strip->opacity(), 0);
    clock.runFor(40);
    EXPECT_GT(strip->opacity(), 0);
    clock.runFor(110);
    EXPECT_EQ(panel->opacity(), 0);
    clock.runFor(60);
    EXPECT_GT(panel->opacity(), 0);
    EXPECT_LT(panel->scale(), 1);
    clock.runFor(2000);
    EXPECT_EQ(strip->opacity(), 1);
    EXPECT_EQ(panel->opacity(), 1);
    EXPECT_EQ(panel->scale(), 1);

    // The clock is not advanced after this, so a fade-out would still show some opacity and fail.
    page->setProperty("isActive", false);
    EXPECT_EQ(strip->opacity(), 0);
    EXPECT_EQ(panel->opacity(), 0);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
