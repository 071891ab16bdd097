#include "AppGroup.h"
#include "AppScenes.h"
#include "AutoPaste.h"
#include "ClipStore.h"
#include "DefaultsSuites.h"
#include "MemoryAutoPaste.h"
#include "MemoryKeyboard.h"
#include "MemoryPasteboard.h"
#include "QmlHarness.h"
#include "SettingsEnvironment.h"
#include "SettingsRouter.h"
#include "SettingsScene.h"
#include "StoreLaunch.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_SettingsFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_OnboardingFeaturePlugin)
Q_IMPORT_QML_PLUGIN(Pinora_AccountFeaturePlugin)

using namespace pinora;

namespace {

// The settings window of a program whose store could not be opened at launch (a folder
// stands where the store file goes): the program's store launch behind it, as the program
// hands it over.
class SettingsWhileClosed : public ::testing::Test {
protected:
    SettingsWhileClosed()
    {
        keyboard.setLayouts({MemoryKeyboard::usLayout()});
        QDir().mkpath(configuration.url);
        AppScenes::Options options;
        options.testHost = false;
        options.maintenanceTiming.startDelay = std::chrono::hours(1);
        options.desktop = {&keyboard, &pasteboard, &platform, &autoPaste};
        options.updater = UpdateChecker::Options{};
        scenes = std::make_unique<AppScenes>(options);

        SettingsEnvironment::Services services;
        services.shortcuts = &scenes->shortcuts();
        services.authStore = scenes->authStore();
        services.account = [this] {
            SettingsViewModel::Services account;
            account.auth = scenes->authStore();
            return account;
        };
        environment = std::make_unique<SettingsEnvironment>(services);
        scene = std::make_unique<SettingsScene>(harness.engine(), *environment, router);
        scene->setLibrary(scenes->launch());
        QObject::connect(scenes->launch(), &StoreLaunch::servicesChanged, scene.get(),
                         &SettingsScene::renewAccountState);
    }

    bool showing(const char* name) const
    {
        QQuickWindow* window = scene->window();
        auto* item = window ? window->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
        return item && item->isVisible();
    }

    QObject* model() const { return scene->window()->property("model").value<QObject*>(); }

    // What the views printed: the program's own log lines and the desktop's missing tray
    // are not theirs.
    QStringList viewWarnings() const
    {
        QStringList own = harness.warnings();
        own.removeIf([](const QString& line) { return !line.contains(QLatin1String("qml")); });
        return own;
    }

    const ModelConfiguration configuration = ClipStore::configuration(AppGroup::identifier);
    MemoryKeyboard keyboard;
    MemoryPasteboard pasteboard;
    MemoryAutoPaste platform;
    AutoPaste autoPaste{platform, DefaultsSuites::standard()};
    std::unique_ptr<AppScenes> scenes;
    pinora::testing::QmlHarness harness;
    SettingsRouter router;
    std::unique_ptr<SettingsEnvironment> environment;
    std::unique_ptr<SettingsScene> scene;
};

} // namespace

// Every pane works on the open library and its services, and the guide names a hot key that
// is registered only once the library opens: until then the window says why, with the retry.
TEST_F(SettingsWhileClosed, ShowsTheStoreUnavailableScreenUntilTheStoreOpens)
{
    ASSERT_FALSE(scenes->launch()->isOpen());
    scene->open();
    ASSERT_NE(scene->window(), nullptr) << viewWarnings().join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("storeUnavailable"); }));
    EXPECT_FALSE(showing("settings.guides"));
    EXPECT_FALSE(showing("guide.page.menuBar"));
    QObject* closedModel = model();

    ASSERT_TRUE(QDir(configuration.url).removeRecursively());
    scenes->retryStoreOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scenes->launch()->isOpen(); }, 30'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return showing("settings.guides"); }));
    EXPECT_FALSE(showing("storeUnavailable"));
    // The account state is made again over the services that came with the store.
    EXPECT_NE(model(), closedModel);
    EXPECT_EQ(viewWarnings(), QStringList());
}

// A build without the identity service's options still hears whether it must be updated
// and whether the servers are in maintenance; a test host reaches no server at all.
TEST(AppConfiguration, ExistsWithoutAnIdentityServiceButNotInATestHost)
{
    for (const bool testHost : {false, true}) {
        AppScenes::Options options;
        options.testHost = testHost;
        options.maintenanceTiming.startDelay = std::chrono::hours(1);
        options.updater = UpdateChecker::Options{};
        AppScenes scenes(options);
        EXPECT_EQ(scenes.appConfig() != nullptr, !testHost) << "test host: " << testHost;
    }
}
