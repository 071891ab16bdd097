#include "ManualSyncFlow.h"
#include "QmlHarness.h"
#include "SyncRequestGate.h"
#include "SyncStatusButtonModel.h"

#include "MemoryAppearanceSource.h"
#include "Theme.h"
#include "support/FakeSync.h"

#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

QQuickItem* child(QObject* root, const char* name)
{
    return root->findChild<QQuickItem*>(QString::fromLatin1(name));
}

// Keeps a view in a window of its own (popups need one) and, with PINORA_VIEW_SHOTS
// naming a directory, writes what it draws in light and dark there, to look at.
class ViewWindow {
public:
    ViewWindow(QmlHarness& harness, QQuickItem* item)
        : m_theme(harness.engine().singletonInstance<Theme*>(
              qmlTypeId("Pinora.DesignSystem", 1, 0, "Theme")))
    {
        m_theme->setSource(&m_appearance);
        m_window.resize(int(item->width()), int(item->height()));
        item->setParentItem(m_window.contentItem());
        m_window.show();
    }
    ~ViewWindow() { m_theme->setSource(nullptr); }

    void shoot(const QString& name, QRect part = {})
    {
        const QString dir = qEnvironmentVariable("PINORA_VIEW_SHOTS");
        for (const bool dark : {false, true}) {
            m_appearance.set({dark, true, 1.0});
            m_window.setColor(m_theme->windowBackground());
            QCoreApplication::processEvents();
            QImage image = m_window.grabWindow();
            EXPECT_FALSE(image.isNull());
            if (part.isValid())
                image = image.copy(part);
            if (!dir.isEmpty())
                image.save(QDir(dir).filePath(name + (dark ? "-dark.png" : "-light.png")));
        }
    }

private:
    Theme* m_theme;
    MemoryAppearanceSource m_appearance;
    QQuickWindow m_window;
};

class SyncStatusButtonViewTest : public ::testing::Test {
protected:
    SyncStatusButtonViewTest()
        : flow(ManualSyncFlow::Services{engine, status, gate, maintenance.notice(),
                                        [this] { return account; }, [](const QString&) {}, [] {},
                                        [] {}})
    {
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testFlow"), &flow);
    }

    std::unique_ptr<QObject> makeButton()
    {
        return harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.HomeFeature
            Item {
                width: 320; height: 220
                SyncStatusButton { x: 20; y: 20; flow: testFlow }
            }
        )"));
    }

    FakeSyncEngine engine;
    FakeSyncStatus status{engine};
    SyncRequestGate gate;
    FakeMaintenance maintenance;
    std::optional<QString> account = QStringLiteral("user-1");
    ManualSyncFlow flow;
    QmlHarness harness;
};

} // namespace

TEST_F(SyncStatusButtonViewTest, ShowsItsStatesAndTheDetailsOfAFailure)
{
    auto view = makeButton();
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(view.get());
    QQuickItem* button = child(view.get(), "home.sync");
    QQuickItem* badge = child(view.get(), "home.sync.badge");
    ASSERT_TRUE(button && badge);
    EXPECT_FALSE(badge->isVisible());
    ViewWindow window(harness, root);
    const QRect buttonPart(0, 0, 80, 60);
    window.shoot("sync-idle", buttonPart);

    engine.setSyncing(true);
    window.shoot("sync-syncing", buttonPart);
    engine.endRounds(QStringLiteral("server_error"));
    EXPECT_TRUE(badge->isVisible());
    window.shoot("sync-error", buttonPart);

    auto* model = button->property("model").value<SyncStatusButtonModel*>();
    ASSERT_TRUE(model);
    model->openDetails();
    QQuickItem* message = child(view.get(), "home.sync.details.message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(QTest::qWaitFor([&] { return message->isVisible(); }, 2000));
    window.shoot("sync-details");
    model->closeDetails();

    engine.setLastSyncedAt(QDateTime::currentDateTimeUtc());
    engine.setLastErrorCode(std::nullopt);
    EXPECT_TRUE(badge->isVisible()) << "the success mark";
    window.shoot("sync-success", buttonPart);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
