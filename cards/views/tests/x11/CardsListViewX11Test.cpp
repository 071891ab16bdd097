/*
 * Works a real card grid in an X11 window with clicks, hovers and drags that pass through the X
 * server, and checks what they do to the board's text, the card order and the grid's scrolling.
 * SetUp builds the cards and the view and shows the window; each test turns cells into screen
 * points, sends the pointer there and waits for the outcome, because events come back from the
 * server only while the event loop runs. Drags go through a PointerTrip, whose timer keeps moving
 * the pointer during those waits.
 */
#include "../GridFixture.h"
#include "../support/VisualTree.h"
#include "../support/XPointer.h"
#include "CardGrid.h"
#include "GridReorder.h"
#include "QmlHarness.h"
#include "StoreLease.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using namespace pinora::testing;

namespace {

// A folder of cards a, b, c shown by a real card grid in a window of the test's X server,
// worked with a pointer that goes through the server like a user's.
class GridWindow : public ::testing::Test, public GridFixture {
protected:
    void SetUp() override
    {
        // Cards are added last title first and prepended, so `cards` ends as a, b, c. The tests
        // expect the grid to list them in that order too, with a in cell 0.
        for (const char* title : {"c", "b", "a"})
            cards.prepend(addTitled(QString::fromLatin1(title), QStringLiteral("body ") + title));
        // Must be set before the view is created, since its `environment` binding looks this name
        // up while loading.
        harness.engine().rootContext()->setContextProperty(QStringLiteral("testEnvironment"),
                                                           environment.get());
        view = harness.create(QStringLiteral(R"(
            import QtQuick
            import Pinora.Cards
            CardsListView {
                width: 900; height: 700
                environment: testEnvironment
                scope: ({ folder: "%1" })
            }
        )")
                                  .arg(inbox->id().toString(QUuid::WithoutBraces)));
        ASSERT_TRUE(view) << harness.warnings().join('\n').toStdString();
        window.setFlag(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 900, 700);
        // This sets only the visual parent; `view` still owns the item.
        qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return cell(2) != nullptr; }));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no view yet.
        if (view)
            qobject_cast<QQuickItem*>(view.get())->setParentItem(nullptr);
    }

    QQuickItem* cell(int index) const
    {
        return find(view.get(), QStringLiteral("card.item.%1").arg(index));
    }
    static QQuickItem* find(QObject* root, const QString& name) { return findItem(root, name); }
    // A point of an item on the screen, `at` its fraction of the item's size.
    QPoint onScreen(QQuickItem* item, QPointF at = {0.5, 0.6}) const
    {
        // With the default fraction, an item 200 wide and 100 high gives the local point (100,
        // 60), which is then mapped to the window and on to the screen.
        const QPointF local(item->width() * at.x(), item->height() * at.y());
        return window.mapToGlobal(item->mapToScene(local).toPoint());
    }
    // Joins the titles in the order the grid lists its cards, so a, b, c reads "abc".
    QString storedOrder() const
    {
        QString order;
        for (const QUuid& id : grid()->shownIDs())
            order += grid()->listedCard(id)->title();
        return order;
    }
    CardGrid* grid() const { return view->property("controller").value<CardGrid*>(); }
    QObject* menu() const
    {
        return QmlHarness::madeOnDemand(view.get(), QStringLiteral("card.menu.maker"));
    }

    QList<std::shared_ptr<ClipCard>> cards;
    // Members are destroyed in reverse order: the view goes before the window and before the
    // harness whose engine runs it.
    QmlHarness harness;
    QQuickWindow window;
    std::unique_ptr<QObject> view;
    XPointer pointer;
};

} // namespace

TEST_F(GridWindow, ClicksHoverAndTheSecondaryButtonReachTheCellUnderTheDragLayer)
{
    QQuickItem* first = cell(0);
    pointer.moveTo(onScreen(first));
    pointer.click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return board.plainText() == QStringLiteral("body a"); }))
        << "a click copies the card";

    // Taken between the two copies, so the later check proves that the double click wrote to the
    // board again; it asks for at least one change, not exactly two.
    const qint64 before = board.changeCount();
    pointer.moveTo(onScreen(cell(1)));
    pointer.click();
    pointer.click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return board.plainText() == QStringLiteral("body b"); }))
        << "a double click copies too";
    EXPECT_GT(board.changeCount(), before);
    EXPECT_FALSE(grid()->environment()->selection()->isActive());

    QQuickItem* options = find(cell(2), QStringLiteral("card.options"));
    ASSERT_TRUE(options);
    pointer.moveTo(onScreen(options, {0.5, 0.5}));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return options->property("color").value<QColor>().alpha() > 0;
    })) << "the options button lights up under the pointer";

    pointer.moveTo(onScreen(cell(2)));
    pointer.click(3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu()->property("visible").toBool(); }))
        << "the secondary button opens the card menu";
    QMetaObject::invokeMethod(menu(), "close");
    EXPECT_EQ(storedOrder(), QStringLiteral("abc")) << "no click was taken for a drag";
    EXPECT_TRUE(syncRequests.isEmpty());
}

TEST_F(GridWindow, PressingAndMovingACardOntoAnotherStoresTheNewOrderOnce)
{
    int saves = 0;
    // Connected after SetUp, so the writes that created the cards are not counted.
    QObject::connect(context.get(), &ModelContext::didSave, [&] { ++saves; });
    auto* reorder = view->property("reorder").value<GridReorder*>();
    ASSERT_TRUE(reorder && reorder->controller());
    CardReorderController* controller = reorder->controller();

    const QPoint first = onScreen(cell(0));
    pointer.moveTo(first);
    pointer.press();
    // The trip steps from the position it is given and never asks where the pointer is, so `first`
    // must be the point just pressed. Letting go waits for the preview, so the drop has a new
    // order to store.
    PointerTrip trip(pointer, first, {onScreen(cell(2))},
                     [&] { return controller->drag()->previewing(); });
    // Longer than the 15 seconds after which the trip lets go by itself, so a drag that never
    // previews fails the checks below with the button already up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return trip.released(); }, 20'000));
    // Card a dropped on c takes the last place, turning "abc" into "bca".
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedOrder() == QStringLiteral("bca"); }, 5000))
        << storedOrder().toStdString();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(syncRequests.size(), 1);
    EXPECT_NE(board.plainText(), QStringLiteral("body a")) << "the drag copied nothing";
}

// In a grid one column wide with more cards than fit, a card dragged straight up is
// reordered: the grid does not take the press for a scroll.
TEST_F(GridWindow, ACardDraggedStraightUpInAScrollingGridMoves)
{
    for (int i = 0; i < 5; ++i)
        addTitled(QStringLiteral("n%1").arg(i), QStringLiteral("more %1").arg(i));
    view->setProperty("width", 300);
    auto* flickable = view->property("flickable").value<QQuickItem*>();
    ASSERT_TRUE(flickable);
    // Five new cards and the three from SetUp make eight. The content must be taller than the
    // view, or the grid could not scroll and the last check would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return grid()->count() == 8 && flickable->property("contentHeight").toReal() >
                                           flickable->height();
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(2) && cell(0); }));
    auto* reorder = view->property("reorder").value<GridReorder*>();
    ASSERT_TRUE(reorder && reorder->controller());
    CardReorderController* controller = reorder->controller();
    // Remembered by id, because the added cards change which card sits in the third cell.
    const QUuid third = cell(2)->property("cardID").toUuid();
    ASSERT_EQ(onScreen(cell(2)).x(), onScreen(cell(0)).x()) << "one column";

    const QPoint from = onScreen(cell(2));
    pointer.moveTo(from);
    pointer.press();
    // Aims at the upper part of the first cell. With equal x values, every step is purely
    // vertical, the movement a scroll would also react to.
    PointerTrip trip(pointer, from, {onScreen(cell(0), {0.5, 0.3})},
                     [&] { return controller->drag()->previewing(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return trip.released(); }, 20'000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !grid()->shownIDs().isEmpty() && grid()->shownIDs().first() == third; },
        5000))
        << storedOrder().toStdString();
    // A Flickable's content starts at originY, which need not be 0, so resting at the top means
    // that both values are equal.
    EXPECT_EQ(flickable->property("contentY").toReal(),
              flickable->property("originY").toReal())
        << "the grid did not scroll";
}

// A press in a sheet over the grid is the sheet's: the card behind it neither holds the
// grid's scrolling nor takes the press over for a drag of its own when it moves sideways.
TEST_F(GridWindow, APressInASheetOverTheGridLeavesTheCardsBehindAlone)
{
    std::unique_ptr<QObject> sheet = harness.create(QStringLiteral(R"(
        import QtQuick
        import QtQuick.Controls
        Popup {
            id: sheet
            modal: true
            x: 0; y: 0; width: 900; height: 700
            property int releases: 0
            property int cancels: 0
            MouseArea {
                anchors.fill: parent
                onReleased: sheet.releases++
                onCanceled: sheet.cancels++
            }
        }
    )"));
    ASSERT_TRUE(sheet) << harness.warnings().join('\n').toStdString();
    // The popup is created on its own and needs a parent item inside the window before it can
    // open.
    sheet->setProperty("parent", QVariant::fromValue(qobject_cast<QQuickItem*>(view.get())));
    QMetaObject::invokeMethod(sheet.get(), "open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
    auto* flickable = view->property("flickable").value<QQuickItem*>();
    // Scrolling by drags must be on beforehand, or `held` would turn true without any press.
    ASSERT_TRUE(flickable && flickable->property("interactive").toBool());
    // Whether the grid stopped scrolling by drags at any time during the press.
    bool held = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { held = held || !flickable->property("interactive").toBool(); });
    // Samples about four times per 20 ms pointer step, to catch a hold that is gone again before
    // the release.
    watch.start(5);

    const QPoint from = onScreen(cell(0));
    pointer.moveTo(from);
    pointer.press();
    // Sixty points sideways take six steps of ten; the next tick lets go, as nothing more is
    // waited for.
    PointerTrip trip(pointer, from, {from + QPoint(60, 0)}, [] { return true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return trip.released(); }, 20'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->property("releases").toInt() == 1; }))
        << "the sheet kept its press to the end";
    // A MouseArea reports a cancel instead of a release when another item takes its grab, so a
    // card starting a drag would show here.
    EXPECT_EQ(sheet->property("cancels").toInt(), 0);
    EXPECT_FALSE(held) << "the grid behind the sheet held its scrolling";
    EXPECT_EQ(storedOrder(), QStringLiteral("abc"));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}
