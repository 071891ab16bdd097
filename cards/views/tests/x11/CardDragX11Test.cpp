#include "../support/CardBoard.h"
#include "../support/XPointer.h"
#include "AwaitTask.h"
#include "ContentDropTarget.h"
#include "QmlHarness.h"
#include "TestSupport.h"
#include "UniformType.h"

#include <QDrag>
#include <QGuiApplication>
#include <QScreen>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::QmlHarness;

namespace {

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

// Another program on the same X server taking drops: it says "ready" once shown at
// (500, 0), "move" for every position it is told, and on the drop each offered format
// ("format <name>") and the text and URL list it received.
class DropReceiver : public QWindow {
protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* move = static_cast<QDragMoveEvent*>(event);
            move->setDropAction(Qt::CopyAction);
            move->accept();
            say("move");
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* mime = drop->mimeData();
            for (const QString& format : mime->formats())
                say("format " + format.toUtf8());
            say("text " + mime->data(QStringLiteral("text/plain")).toBase64());
            say("uris " + mime->data(QStringLiteral("text/uri-list")).toBase64());
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return true;
        }
        default:
            return QWindow::event(event);
        }
    }

private:
    static void say(const QByteArray& line)
    {
        fprintf(stdout, "%s\n", line.constData());
        fflush(stdout);
    }
};

// The other program's window beside the board at (500, 0); "ready" once it is shown.
int showBesideTheBoard(QWindow& window)
{
    window.setFlag(Qt::FramelessWindowHint);
    window.setGeometry(500, 0, 300, 300);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    fprintf(stdout, "ready\n");
    fflush(stdout);
    return QCoreApplication::exec();
}

int receiveDrops(const QStringList&)
{
    DropReceiver window;
    return showBesideTheBoard(window);
}
PINORA_CHILD_ROLE("drop-receiver", receiveDrops);

// Another program offering text by drag: it says "ready" once shown at (500, 0), starts
// a drag of "from afar" when pressed, and quits once the receiver has said it is done
// with the drop (Qt lets the drag go then), taking its data along.
class DragSource : public QWindow {
protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("from afar"));
        drag->setMimeData(mime);
        connect(drag, &QObject::destroyed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        drag->exec(Qt::CopyAction);
    }
};

int offerDrag(const QStringList&)
{
    DragSource window;
    return showBesideTheBoard(window);
}
PINORA_CHILD_ROLE("drag-source", offerDrag);

// A real window on the test's X server showing the board.
class XBoard : public ::testing::Test, protected pinora::testing::CardBoard {
protected:
    // The type of the cells; the decoration a grid lays over its cells in the derived test.
    virtual QString cellType() const { return QStringLiteral("ReorderDragArea"); }

    void SetUp() override
    {
        ASSERT_TRUE(build(harness, cellType())) << harness.warnings().join('\n').toStdString();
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
        if (!pressFirstCard())
            return -1;
        travel(path, readyToLetGo);
        return cells[0]->startDrag();
    }

    bool pressFirstCard()
    {
        pointer.moveTo(overCell(0));
        pointer.press();
        return QTest::qWaitFor([&] { return watch.pressed; }, 5000);
    }

    // Moves the pointer over `path` from the first card, also while a drag runs its own
    // event loop, and lets go at the end once `readyToLetGo` holds.
    void travel(const QList<QPoint>& path, const std::function<bool()>& readyToLetGo)
    {
        trip = std::make_unique<pinora::testing::PointerTrip>(pointer, overCell(0), path,
                                                              readyToLetGo);
    }
    bool released() const { return trip && trip->released(); }

    QmlHarness harness;
    QQuickWindow window;
    pinora::testing::XPointer pointer;
    PressWatch watch;
    std::unique_ptr<pinora::testing::PointerTrip> trip;
};

} // namespace

TEST_F(XBoard, ACardDraggedOntoAnotherThroughTheServerIsStoredThere)
{
    const int action =
        dragFirstCard({overCell(2)}, [&] { return bool(controller->drag()->previewOrder()); });
    EXPECT_TRUE(released());
    EXPECT_EQ(action, Qt::MoveAction);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }));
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

TEST_F(XBoard, AnotherProgramGetsTheCardsContentAndNeverItsReference)
{
    cards[0]->setType(ClipType::link);
    cards[0]->setContent(QStringLiteral("https://example.com/drop"));
    ASSERT_TRUE(context->save());
    saves = 0;

    std::unique_ptr<QProcess> receiver(
        pinora::testing::startChild(QStringLiteral("drop-receiver")));
    QByteArray heard;
    const auto listen = [&] {
        heard += receiver->readAllStandardOutput();
        return heard;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return listen().contains("ready\n"); }, 10'000));

    // Two positions over the receiver, so it has answered one before the release.
    const QPoint inside(650, 150);
    const int action = dragFirstCard({inside, inside + QPoint(10, 10)},
                                     [&] { return listen().count("move\n") >= 2; });
    // The receiver reads the data from this process after the drop: keep serving it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver->state() == QProcess::NotRunning; }, 10'000));
    listen();

    EXPECT_EQ(action, Qt::CopyAction);
    QStringList formats;
    QByteArray text, uris;
    for (const QByteArray& line : heard.split('\n')) {
        if (line.startsWith("format "))
            formats.append(QString::fromUtf8(line.mid(7)));
        else if (line.startsWith("text "))
            text = QByteArray::fromBase64(line.mid(5));
        else if (line.startsWith("uris "))
            uris = QByteArray::fromBase64(line.mid(5));
    }
    EXPECT_FALSE(formats.isEmpty()) << heard.toStdString();
    for (const QString& format : formats) {
        EXPECT_FALSE(format.contains(QStringLiteral("card-reference"), Qt::CaseInsensitive));
        EXPECT_FALSE(format.contains(uuidText(cards[0]->id()), Qt::CaseInsensitive));
    }
    EXPECT_EQ(text, QByteArray("https://example.com/drop"));
    EXPECT_EQ(uris.trimmed(), QByteArray("https://example.com/drop"));
    EXPECT_EQ(saves, 0) << "a card taken by another program stays where it is";
    EXPECT_EQ(stored(), QStringLiteral("abcd"));
}

TEST_F(XBoard, TextDroppedByAnotherProgramStaysReadableAfterThatProgramIsGone)
{
    auto* surface = qobject_cast<ContentDropTarget*>(root.get());
    DropItemProviders delivered;
    QObject::connect(surface, &ContentDropTarget::drop,
                     [&](ContentDrop* content) { delivered = content->providers(); });
    std::unique_ptr<QProcess> source(pinora::testing::startChild(QStringLiteral("drag-source")));
    QByteArray heard;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (heard += source->readAllStandardOutput()).contains("ready\n"); }, 10'000));

    QPoint at(650, 150);
    pointer.moveTo(at);
    pointer.press();
    const QPoint goal = overCell(1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (at != goal) {
                at +=
                    QPoint(qBound(-10, goal.x() - at.x(), 10), qBound(-10, goal.y() - at.y(), 10));
                pointer.moveTo(at);
            }
            return at == goal && surface->isTargeted();
        },
        15'000));
    pointer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->state() == QProcess::NotRunning; }, 10'000));

    EXPECT_FALSE(surface->isTargeted());
    ASSERT_EQ(delivered.size(), 1);
    const auto text = pinora::testing::await(delivered.first()->loadData(TypeId::utf8PlainText));
    EXPECT_EQ(text, QByteArray("from afar"));
    EXPECT_EQ(saves, 0);
}

// The cells as a grid decorates them: the drag starts from the pointer alone.
class DecoratedXBoard : public XBoard {
protected:
    QString cellType() const override { return QStringLiteral("CardReorderDecoration"); }
};

TEST_F(DecoratedXBoard, PressingAndMovingACardDragsItOntoAnother)
{
    ASSERT_TRUE(pressFirstCard());
    travel({overCell(2)}, [&] { return bool(controller->drag()->previewOrder()); });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return released() && !controller->drag()->startedID(); }, 20'000));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(stored(), QStringLiteral("bcad"));
}

// The picture that follows the pointer is the card alone: what the grid draws over the
// cell (here a red patch over its corner, as the mascot's paws lie over the first row)
// stays where it is.
TEST_F(DecoratedXBoard, TheDraggedPictureShowsTheCardWithoutWhatLiesOverIt)
{
    const auto made = [&](const char* qml) {
        auto item = std::unique_ptr<QQuickItem>(
            qobject_cast<QQuickItem*>(harness.create(QString::fromLatin1(qml)).release()));
        EXPECT_TRUE(item) << harness.warnings().join('\n').toStdString();
        return item;
    };
    auto card = made("import QtQuick\nRectangle { width: 100; height: 100; color: \"#00ff00\" }");
    auto over = made("import QtQuick\nRectangle { width: 30; height: 20; color: \"#ff0000\" }");
    ASSERT_TRUE(card && over);
    QQuickItem* cell = cells[0]->parentItem();
    card->setParentItem(cell);
    card->setZ(-1);
    cells[0]->setProperty("pictured", QVariant::fromValue(card.get()));
    over->setParentItem(root.get());
    over->setPosition({10, 0});
    over->setZ(10);

    // What the screen shows around the pointer, where the picture follows it.
    const QPoint away(700, 500);
    const auto around = [&] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, away.x() - 70, away.y() - 70, 140, 140)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto holds = [](const QImage& image, QRgb colour) {
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qRed(line[x]) == qRed(colour) && qGreen(line[x]) == qGreen(colour) &&
                    qBlue(line[x]) == qBlue(colour))
                    return true;
            }
        }
        return false;
    };
    bool shown = false;
    bool carried = false;
    ASSERT_TRUE(pressFirstCard());
    travel({away}, [&] {
        const QImage seen = around();
        shown = holds(seen, qRgb(0, 255, 0));
        carried = carried || holds(seen, qRgb(255, 0, 0));
        return shown;
    });
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return released() && !controller->drag()->startedID(); }, 20'000));
    EXPECT_TRUE(shown) << "the card's picture followed the pointer";
    EXPECT_FALSE(carried) << "the patch over the cell was dragged along";
    EXPECT_EQ(stored(), QStringLiteral("abcd"));
}
