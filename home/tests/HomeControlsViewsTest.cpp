/*
 * Loads home-screen QML controls from short inline documents and checks what they show through
 * named child items, properties and pictures. Two fixtures own the C++ object a view works on and
 * put it in the engine's root context before the view is created, so the tests change that object
 * and watch the view follow. The folder fixture works over a store on disk, whose reads run on the
 * pool and have to be waited for. Each test ends by requiring that the QML engine gave no
 * warnings, so a broken binding fails a test whose values are right.
 */
#include "ManageFolders.h"
#include "ManualSyncFlow.h"
#include "QmlHarness.h"
#include "SyncRequestGate.h"
#include "SyncStatusButtonModel.h"

#include "ClipCard.h"
#include "DiskStore.h"
#include "Folder.h"
#include "MemoryAppearanceSource.h"
#include "MemoryDefaultsSuite.h"
#include "Theme.h"
#include "support/FakeSync.h"
#include "support/ViewWindow.h"

#include <QDir>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Refers to the plugin by name so that a static link keeps it; without this the inline documents
// could not resolve their import of Pinora.HomeFeature.
Q_IMPORT_QML_PLUGIN(Pinora_HomeFeaturePlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// The flow and the engine come from the base, which is built before the harness and destroyed
// after it. The QML that binds to the flow is therefore gone before the flow is.
class SyncStatusButtonViewTest : public ::testing::Test, protected FakeSyncFlow {
protected:
    SyncStatusButtonViewTest()
    {
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testFlow"), &flow);
    }

    // The caller owns the returned root, which is the surrounding Item and not the button, so the
    // tests look the button up by its object name. The name testFlow has to match the context
    // property set in the constructor.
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

    QmlHarness harness;
};

} // namespace

// Takes one button through idle, syncing, failed and synced by changing the fake engine, not the
// button itself. The order matters: the details need the failure, and the success has to replace
// it.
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
    // Starts at the corner of the view, so the margin of 20 around the button is in the picture
    // too.
    const QRect buttonPart(0, 0, 80, 60);
    window.shoot("sync-idle", buttonPart);

    engine.setSyncing(true);
    window.shoot("sync-syncing", buttonPart);
    // Ending the round with an error code is what turns the running sync into a failure and brings
    // the badge up.
    engine.endRounds(QStringLiteral("server_error"));
    EXPECT_TRUE(badge->isVisible());
    window.shoot("sync-error", buttonPart);

    // Taken from the button's own property, so the details open through the very object the QML is
    // bound to.
    auto* model = button->property("model").value<SyncStatusButtonModel*>();
    ASSERT_TRUE(model);
    model->openDetails();
    QQuickItem* message = child(view.get(), "home.sync.details.message");
    ASSERT_TRUE(message);
    // An item counts as visible in Qt Quick only if its parents are too, so this waits for the
    // details around the message to open, not just for the message to exist.
    EXPECT_TRUE(QTest::qWaitFor([&] { return message->isVisible(); }, 2000));
    window.shoot("sync-details");
    model->closeDetails();

    // The badge was already visible for the failure, so its visibility alone cannot tell the two
    // marks apart; the picture taken next does.
    engine.setLastSyncedAt(QDateTime::currentDateTimeUtc());
    engine.setLastErrorCode(std::nullopt);
    EXPECT_TRUE(badge->isVisible()) << "the success mark";
    window.shoot("sync-success", buttonPart);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// During a sync the arrows turn (or, under reduced motion, pulse) only while the window
// shows: minimized or closed to the tray, they rest, and they go on when it is back.
TEST_F(SyncStatusButtonViewTest, TheArrowsMoveOnlyWhileTheWindowShows)
{
    auto view = makeButton();
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    ViewWindow window(harness, qobject_cast<QQuickItem*>(view.get()));
    engine.setSyncing(true);
    // The first pass looks for the rotation. The call at the end of that pass switches to reduced
    // motion, so the second pass finds the sequential animation that pulses in its place.
    for (const char* motion : {"QQuickRotationAnimator", "QQuickSequentialAnimation"}) {
        EXPECT_EQ(QmlHarness::motionWhileAway(window.window(), QString::fromLatin1(motion))
                      .join('\n')
                      .toStdString(),
                  "");
        // The pictures' look, taken with reduced motion on: the arrows pulse instead.
        window.setDark(false);
    }
    engine.setSyncing(false);
    // The lists are joined and compared with an empty text so that a failure prints what is still
    // moving.
    EXPECT_EQ(QmlHarness::restlessMotion(&window.window()).join('\n').toStdString(), "")
        << "after the sync";
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

namespace {

// Members are destroyed in reverse order: the QML first, then the manager it binds to, then the
// suite the manager points to.
class ManageFoldersViewTest : public ::testing::Test, public DiskStore {
protected:
    ManageFoldersViewTest()
    {
        // The name holds an ampersand and a tag, which would look different if a view took it for
        // a mnemonic or for rich text.
        auto work = Folder::make(QStringLiteral("Work & Play <b>"), 1);
        context->insert(work);
        auto card = ClipCard::make(QStringLiteral("t"), QStringLiteral("c"), ClipType::text, work);
        card->setFolderID(work->id());
        context->insert(card);
        // The manager is given the container and not this context, so the folder and its card have
        // to be saved before it is made.
        EXPECT_TRUE(context->save().ok());
        manager = std::make_unique<ManageFolders>(context->container(), &suite);
        // The folders of a store on disk are read on the pool.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !manager->isReading(); }, 5000));
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testManager"),
                                                           manager.get());
    }

    MemoryDefaultsSuite suite;
    std::unique_ptr<ManageFolders> manager;
    QmlHarness harness;
};

} // namespace

TEST_F(ManageFoldersViewTest, ShowsTheFoldersAsStoredAndGuardsAddAndDelete)
{
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        ManageFoldersView { width: 520; height: 520; manager: testManager }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    ViewWindow window(harness, qobject_cast<QQuickItem*>(view.get()));
    // Rows count from zero, so this is the second one.
    QQuickItem* name = child(view.get(), "manageFolders.folder.1.name");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Work & Play <b>"));
    QQuickItem* add = child(view.get(), "manageFolders.add");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    // Spaces and a line break are not a name: the button has to stay off for a text that is blank
    // but not empty.
    manager->setNewName(QStringLiteral("  \n"));
    EXPECT_FALSE(add->isEnabled());
    manager->setNewName(QStringLiteral("New"));
    EXPECT_TRUE(add->isEnabled());
    window.shoot(QStringLiteral("manage-folders"));

    manager->askDeletion(1);
    QQuickItem* message = child(view.get(), "manageFolders.deleteConfirmation.message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(QTest::qWaitFor([&] { return message->isVisible(); }, 2000));
    window.shoot(QStringLiteral("manage-folders-delete"));
    manager->cancelDeletion();
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// With more folders than the sheet shows, its list scrolls: a row dragged down still moves
// its folder, and the list stays where it was rather than taking the drag for a scroll.
TEST_F(ManageFoldersViewTest, ARowDraggedInALongListMovesItsFolder)
{
    const int before = manager->rowCount();
    // Runs from 2 to 12, which makes 11 folders, hence the count of before + 11 awaited below.
    for (int i = 2; i <= 12; ++i)
        context->insert(Folder::make(QStringLiteral("Folder %1").arg(i), i));
    ASSERT_TRUE(context->save().ok());
    manager->reload();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager->rowCount() == before + 11 && !manager->isReading(); }));
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        ManageFoldersView { width: 520; height: 360; manager: testManager }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    ViewWindow window(harness, qobject_cast<QQuickItem*>(view.get()));
    // Mouse events sent to a window not yet on screen may not reach its items.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.window()));
    const int nameRole = manager->roleNames().key("name");
    const auto nameAt = [&](int row) { return manager->data(manager->index(row), nameRole).toString(); };
    const QString first = nameAt(0);

    auto* row = qobject_cast<QQuickItem*>(child(view.get(), "manageFolders.folder.0"));
    ASSERT_TRUE(row);
    // Climbs from the row to the nearest flickable around it, list views included; it ends at null
    // when there is none.
    QQuickItem* scroller = row;
    while (scroller && !scroller->inherits("QQuickFlickable"))
        scroller = scroller->parentItem();
    ASSERT_TRUE(scroller);
    // With a list that fits, the check on contentY at the end would pass without proving anything.
    ASSERT_GT(scroller->property("contentHeight").toReal(), scroller->height()) << "the list scrolls";

    // Pressed left of the name field, moved down two rows and a bit, in small steps.
    QPoint at = row->mapToScene(QPointF(8, row->height() / 2)).toPoint();
    QTest::mousePress(&window.window(), Qt::LeftButton, {}, at);
    // Twenty steps of 5 add up to 100 down. A single jump would give the flickable no real chance
    // to take the drag over.
    for (int step = 0; step < 20; ++step) {
        at.ry() += 5;
        QTest::mouseMove(&window.window(), at);
    }
    QTest::mouseRelease(&window.window(), Qt::LeftButton, {}, at);

    EXPECT_TRUE(QTest::qWaitFor([&] { return nameAt(2) == first; }))
        << nameAt(0).toStdString() << ", " << nameAt(1).toStdString() << ", "
        << nameAt(2).toStdString();
    EXPECT_EQ(scroller->property("contentY").toReal(), 0.0);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

TEST(HomeViews, PasteToolbarIconIsASquareOfItsSize)
{
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        PasteToolbarIcon { size: 22 }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(view.get());
    EXPECT_EQ(item->implicitWidth(), 22);
    EXPECT_EQ(item->implicitHeight(), 22);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Choosing the folder already shown still has to report a selection and must leave the item
// checked.
TEST(HomeViews, AFolderMenuItemSelectsAgainAndShowsAmpersands)
{
    QmlHarness harness;
    auto view = harness.create(QStringLiteral(R"(
        import QtQuick
        import Pinora.HomeFeature
        FolderMenuItem {
            property int selections: 0
            name: "R&D"
            isCurrent: true
            onSelect: selections += 1
        }
    )"));
    ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
    // A single ampersand in a menu text marks a mnemonic, so it is doubled to be shown as itself.
    EXPECT_EQ(view->property("text").toString(), QStringLiteral("R&&D"));
    // Stands for a click on a checkable item: the toggle turns the check off before triggered is
    // emitted, so the item has to put it back.
    QMetaObject::invokeMethod(view.get(), "toggle");
    QMetaObject::invokeMethod(view.get(), "triggered");
    EXPECT_TRUE(view->property("checked").toBool()) << "the current scope stays checked";
    EXPECT_EQ(view->property("selections").toInt(), 1);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
