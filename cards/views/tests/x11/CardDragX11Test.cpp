#include "../support/CardBoard.h"
#include "QmlHarness.h"
#include "XcbTestClient.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::QmlHarness;

namespace {

// A pointer of the test's own, moved and pressed through the X server like a user's.
class Pointer : public pinora::testing::XcbTestClient {
public:
    void moveTo(QPoint at)
    {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, qint16(at.x()),
                            qint16(at.y()), 0);
        sync();
    }
    void press() { button(XCB_BUTTON_PRESS); }
    void release() { button(XCB_BUTTON_RELEASE); }

private:
    void button(uint8_t type)
    {
        xcb_test_fake_input(c, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
};

// Notes that the window saw the button go down.
class PressWatch : public QObject {
public:
    bool pressed = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            pressed = true;
        return false;
    }
};

// A real window on the test's X server showing the board.
class XBoard : public ::testing::Test, protected pinora::testing::CardBoard {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(build(harness)) << harness.warnings().join('\n').toStdString();
        window.setFlag(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 400, 300);
        root->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.installEventFilter(&watch);
    }

    QPoint overCell(int cell) const { return window.mapToGlobal(QPoint(cell * 100 + 50, 50)); }

    // Presses on the first card, starts its drag and moves the pointer through the X
    // server one step per tick over `path`, letting go at the end once `readyToLetGo`
    // holds. The drag's result.
    int dragFirstCard(const QList<QPoint>& path, const std::function<bool()>& readyToLetGo)
    {
        pointer.moveTo(overCell(0));
        pointer.press();
        if (!QTest::qWaitFor([&] { return watch.pressed; }, 5000))
            return -1;
        QPoint at = overCell(0);
        qsizetype next = 0;
        QTimer steps;
        QObject::connect(&steps, &QTimer::timeout, [&] {
            if (next < path.size()) {
                const QPoint goal = path[next];
                at +=
                    QPoint(qBound(-10, goal.x() - at.x(), 10), qBound(-10, goal.y() - at.y(), 10));
                pointer.moveTo(at);
                if (at == goal)
                    ++next;
            } else if (!released && readyToLetGo()) {
                pointer.release();
                released = true;
            }
        });
        steps.start(20);
        // However the drag goes, it ends: a drag that never got ready is let go.
        QTimer::singleShot(15'000, [&] {
            if (!released) {
                pointer.release();
                released = true;
            }
        });
        return cells[0]->startDrag();
    }

    QmlHarness harness;
    QQuickWindow window;
    Pointer pointer;
    PressWatch watch;
    bool released = false;
};

} // namespace

TEST_F(XBoard, ACardDraggedOntoAnotherThroughTheServerIsStoredThere)
{
    const int action =
        dragFirstCard({overCell(2)}, [&] { return bool(controller->drag()->previewOrder()); });
    EXPECT_TRUE(released);
    EXPECT_EQ(action, Qt::MoveAction);
    EXPECT_EQ(saves, 1) << "one write, at the drop";
    EXPECT_EQ(stored(), QStringLiteral("bcad"));
    EXPECT_FALSE(cells[0]->isDimmed());
    EXPECT_FALSE(controller->drag()->previewOrder());
}

TEST_F(XBoard, ACardReleasedOutsideTheWindowLeavesTheOrderAlone)
{
    bool previewed = false;
    QObject::connect(controller->drag(), &CardDragState::previewOrderChanged,
                     [&] { previewed = previewed || controller->drag()->previewOrder(); });
    const QPoint outside = window.mapToGlobal(QPoint(700, 500));
    const int action = dragFirstCard({overCell(2), outside}, [] { return true; });
    EXPECT_TRUE(previewed) << "the drag went over the third card on its way out";
    EXPECT_EQ(action, Qt::IgnoreAction);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(stored(), QStringLiteral("abcd"));
    EXPECT_FALSE(controller->drag()->previewOrder()) << "the cards slide back";
    EXPECT_FALSE(cells[0]->isDimmed());
}
