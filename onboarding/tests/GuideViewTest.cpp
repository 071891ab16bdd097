#include "AutoPaste.h"
#include "JsonDefaultsSuite.h"
#include "L10n.h"
#include "OnboardingEnvironment.h"
#include "QmlHarness.h"
#include "TestSupport.h"
#include "X11AutoPaste.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The guide over auto-paste as the program makes it: the desktop's consent kept in the
// standard preferences file beside the switch. The consent box's "Allow" stores the
// consent, as the program's box does.
struct GuideViews : ::testing::Test {
    GuideViews()
    {
        harness.engine().rootContext()->setContextProperty("testGuide", &environment);
    }

    std::unique_ptr<QObject> create(int height)
    {
        return harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.OnboardingFeature
            GuideView {
                width: 600; height: %1
                topic: "menuBar"
                shortcutText: "Ctrl+Alt+V"
                guideEnvironment: testGuide
            }
        )").arg(height));
    }

    static QQuickItem* item(QObject* root, const char* name)
    {
        return root->findChild<QQuickItem*>(QLatin1String(name));
    }

    QTemporaryDir directory;
    JsonDefaultsSuite standard{directory.filePath(QStringLiteral("standard.json"))};
    X11AutoPaste desktop{AutoPaste::consentStore(standard)};
    int settingsOpened = 0;
    AutoPaste autoPaste{desktop, standard,
                        AutoPaste::Prompts{[this] { desktop.setConsent(true); },
                                           [this] { ++settingsOpened; }}};
    OnboardingEnvironment environment{{nullptr, autoPaste, desktop, standard}};
    QmlHarness harness;
};

QString shown(QQuickItem* label)
{
    return label->property("text").toString();
}

} // namespace

// Allowing from the guide's own button, or anywhere else that keeps the consent, shows at
// once. Consent given in a session that cannot take synthetic keys (a Wayland session)
// leaves nothing to allow or open: only "Check Again" is offered.
TEST_F(GuideViews, TheAutoPasteRowFollowsTheConsentWhereverItIsGiven)
{
    auto root = create(800);
    ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
    QQuickItem* label = item(root.get(), "guide.autoPasteStatus.label");
    QQuickItem* request = item(root.get(), "autoPaste.permission.openSettings");
    QQuickItem* recheck = item(root.get(), "autoPaste.permission.recheck");
    ASSERT_TRUE(label && request && recheck);
    const QString notYet = l10n::text(QStringLiteral("settings.autoPaste.needsPermission"));

    // The whole label takes the tone: orange while something is missing, green once allowed.
    const QColor orange(QStringLiteral("#FF9500"));
    const QColor green(QStringLiteral("#34C759"));
    standard.setBool(AutoPaste::defaultsKey, true);
    EXPECT_EQ(shown(label), notYet);
    EXPECT_EQ(label->property("color").value<QColor>(), orange);
    EXPECT_TRUE(request->isVisible());
    QMetaObject::invokeMethod(request, "clicked");
    ASSERT_EQ(standard.boolValue(AutoPaste::consentKey), true);

    const auto checkAllowed = [&] {
        const bool canType = autoPaste.permissionStatus() == AutoPaste::PermissionStatus::granted;
        EXPECT_EQ(shown(label), l10n::text(canType ? QStringLiteral("settings.autoPaste.granted")
                                                   : QStringLiteral("settings.autoPaste.reviewPermission")));
        EXPECT_FALSE(request->isVisible());
        EXPECT_EQ(recheck->isVisible(), !canType);
        EXPECT_EQ(label->property("color").value<QColor>(), canType ? green : orange);
    };
    checkAllowed();

    // Taken back and given again where the row has no say: the settings window's switch.
    desktop.setConsent(false);
    EXPECT_EQ(shown(label), notYet);
    desktop.setConsent(true);
    checkAllowed();
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// The page names its topic unless its container already does; it is never shorter than
// 560 points (in a shorter container it runs past the bottom rather than squeezing), and the
// guide scrolls within it.
TEST_F(GuideViews, ThePageNamesItsTopicUnlessItsContainerDoes)
{
    auto root = create(400);
    ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
    QQuickItem* title = item(root.get(), "guide.navigationTitle");
    QQuickItem* page = item(root.get(), "guide.page.menuBar");
    ASSERT_TRUE(title && page);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(shown(title), l10n::text(QStringLiteral("guide.menuBar.title")));
    EXPECT_GE(page->height(), 560);
    EXPECT_GT(page->property("contentHeight").toReal(), page->height());

    root->setProperty("suppressesNavigationTitle", true);
    EXPECT_FALSE(title->isVisible());
    EXPECT_GE(page->height(), 560);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
