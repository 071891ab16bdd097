/*
 * Checks that a card grid built afresh goes back to the card it was left at, and that scrolling
 * records a new place. A QML GridView is joined to a CardsScrollMemory by CardsScrollRestoration,
 * and its cells report their frames to a shared ledger. The first test puts an anchor in the
 * memory and watches the grid go there. The second gives an anchor of another folder, which must
 * have no effect, then drags and reads the memory back.
 */
#include "CardsScrollMemory.h"
#include "QmlHarness.h"
#include "UuidText.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::QmlHarness;

namespace {

// A grid of 300 cells 100 points tall in rows 112 apart, three to a row, under a header
// 60 points tall, whose cells
// report their frames, kept by the scroll memory given.
const char* gridQml = R"(
    import QtQuick
    import Pinora.Cards
    GridView {
        id: grid
        width: 360; height: 400
        topMargin: 8; bottomMargin: 96
        cellWidth: 120; cellHeight: 112
        header: Item { width: 360; height: 60 }
        reuseItems: true
        property var ids: []
        property QtObject memory: null
        property string folderID
        model: ids
        CardFrameLedger { id: frames }
        CardsScrollRestoration {
            flickable: grid; memory: grid.memory; ledger: frames; scope: ({"folder": grid.folderID})
        }
        delegate: Rectangle {
            required property string modelData
            width: 110; height: 100; color: "gray"
            CardFrameTracking { cardID: modelData; ledger: frames }
        }
    }
)";

// Members are destroyed from the last to the first: the window goes before the QML object, and the
// object before the harness that made it. The memory is only referred to, so a test has to declare
// it before its Grid.
struct Grid {
    QmlHarness harness;
    QQuickWindow window;
    std::unique_ptr<QObject> object;
    QQuickItem* grid = nullptr;

    Grid(CardsScrollMemory& memory, const QUuid& scope, const QStringList& ids)
    {
        object = harness.create(QString::fromLatin1(gridQml));
        grid = qobject_cast<QQuickItem*>(object.get());
        // The constructor can't report failure, so a snippet that didn't load leaves `grid` null.
        // Each test asserts on it before going on.
        if (!grid)
            return;
        grid->setProperty("ids", ids);
        // The QML property is a plain QtObject, so the pointer is wrapped as QObject* and not as
        // its own class.
        grid->setProperty("memory", QVariant::fromValue<QObject*>(&memory));
        grid->setProperty("folderID", uuidText(scope));
        window.resize(360, 400);
        grid->setParentItem(window.contentItem());
        window.show();
        // An EXPECT, since the ASSERT macros return from the function and can't be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Grid()
    {
        if (grid)
            grid->setParentItem(nullptr);
    }
    qreal contentY() const { return grid->property("contentY").toReal(); }
};

QStringList cardIDs(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << uuidText(QUuid::createUuid());
    return ids;
}

} // namespace

TEST(CardsScrollRestorationView, ABuiltAgainGridReturnsToTheRememberedCard)
{
    const QUuid folder = QUuid::createUuid();
    const QStringList ids = cardIDs(300);
    CardsScrollMemory memory;
    // Card 150 is the first of row 50, 5,600 points down.
    memory.setAnchor(ScrollAnchor{CardScope::folder(folder), QUuid(ids[150]), 30, 0.5});
    Grid grid(memory, folder, ids);
    ASSERT_TRUE(grid.grid) << grid.harness.warnings().join('\n').toStdString();
    // Rows count from contentY 0, with the header above them. The card's top should be 30 points
    // below the place where the first row rests, which is 8 points under the edge, so contentY is
    // 5600 - 30 - 8 = 5562.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::abs(grid.contentY() - (5600 - 30 - 8)) < 1; }, 1000))
        << grid.contentY();
    EXPECT_TRUE(grid.harness.warnings().isEmpty())
        << grid.harness.warnings().join('\n').toStdString();
}

TEST(CardsScrollRestorationView, AnotherFolderOpensAtTheTopAndADragRecordsWhereItRests)
{
    const QUuid folder = QUuid::createUuid();
    const QStringList ids = cardIDs(300);
    CardsScrollMemory memory;
    memory.setAnchor(
        ScrollAnchor{CardScope::folder(QUuid::createUuid()), QUuid(ids[150]), 30, 0.5});
    Grid grid(memory, folder, ids);
    ASSERT_TRUE(grid.grid);
    // Nothing is expected to happen, so there is no condition to wait for. The pause gives an
    // unwanted scroll the time to show itself.
    QTest::qWait(50);
    EXPECT_EQ(grid.contentY(), -60 - 8) << "the header and the margin above the first row";

    // A slow drag upwards of 300 points that comes to rest without a flick.
    QPoint at(180, 350);
    // Thirty steps of 10 points take the pointer from y = 350 to y = 50, which stays inside the
    // window.
    QTest::mousePress(&grid.window, Qt::LeftButton, {}, at);
    for (int i = 0; i < 30; ++i) {
        at.ry() -= 10;
        QTest::mouseMove(&grid.window, at, 16);
    }
    // Holding still before the release lets the speed of the drag die away, so that no flick
    // carries the grid further.
    QTest::qWait(200);
    QTest::mouseRelease(&grid.window, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid.grid->property("moving").toBool(); }, 3000));
    const auto anchor = memory.anchor(CardScope::folder(folder));
    ASSERT_TRUE(anchor) << "recorded for this folder, replacing the other's";
    const int index = int(ids.indexOf(uuidText(anchor->cardID)));
    // The same 8 points as in the test above. If contentY were 232, this would be 240: the row at
    // 224 has its top cut off, so the anchor would be card 9 at 336, with a distance of 96.
    const qreal top = grid.contentY() + 8;
    EXPECT_EQ(index % 3, 0) << "the first card of its row";
    EXPECT_GE((index / 3) * 112, top - 0.5) << "its top edge is visible";
    EXPECT_LT((index / 3) * 112 - 112, top - 0.5) << "and no row above it is";
    EXPECT_NEAR(anchor->distanceFromTop, (index / 3) * 112 - top, 0.01);
}
