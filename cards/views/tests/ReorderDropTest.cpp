/*
 * Sends drag events to a shown board of four cards and checks who takes each drop, what order is
 * previewed and what gets saved. A drag starts with beginDrag on a CardReorderController, whose
 * mime data then travels in enter and drop events sent to the window, and endDrag closes it.
 * Hovering only changes the preview; a drop on a card of the same grid is what leads to a save.
 * The remaining tests cover a second controller, a drag without a drop, content from outside and a
 * board with reordering off.
 */
#include "CardDragMimeData.h"
#include "ContentDropTarget.h"
#include "QmlHarness.h"
#include "support/CardBoard.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::QmlHarness;

namespace {

// A shown board, driven through Qt Quick's own drop delivery as a drag over it would be.
class Board : public ::testing::Test, protected pinora::testing::CardBoard {
protected:
    void SetUp() override
    {
        // A failed build ends SetUp here, and googletest then skips the test body, so the tests
        // can use the root and the cells without checking them.
        ASSERT_TRUE(build(harness)) << harness.warnings().join('\n').toStdString();
        window.resize(400, 300);
        root->setParentItem(window.contentItem());
        window.show();
        // Lets the events from showing the window run before the first drag is sent.
        QCoreApplication::processEvents();
    }

    // The cells lie in one row and are 100 points wide, so cell 2 is hit in its middle at (250,
    // 50).
    static QPoint overCell(int i) { return {i * 100 + 50, 50}; }
    // Below the row of cells but still inside the window, which is 300 points high.
    static constexpr QPoint overBackground{200, 250};

    bool enter(QMimeData* mime, QPoint at)
    {
        // The event offers both copy and move, as a real source may. What the board made of it is
        // read back from the event after delivery, which sendEvent finishes before it returns.
        QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }
    // Each refused drag ends with a leave, as the platform sends one.
    bool enterAndLeave(QMimeData* mime, QPoint at)
    {
        const bool accepted = enter(mime, at);
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&window, &event);
        return accepted;
    }
    std::pair<bool, Qt::DropAction> drop(QMimeData* mime, QPoint at)
    {
        // The action is returned along with the answer because it tells the two kinds of drop
        // apart: a reordered card ends as a move, outside content as a copy.
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        return {event.isAccepted(), event.dropAction()};
    }
    ReorderDragArea* cell(int i) const { return cells[i]; }

    QmlHarness harness;
    QQuickWindow window;
};

} // namespace

TEST_F(Board, ACardDroppedOnAnotherIsStoredThereInOneWrite)
{
    QSignalSpy reordered(controller.get(), &CardReorderController::reordered);
    auto mime = controller->beginDrag(cards[0]->id());
    ASSERT_TRUE(mime);
    EXPECT_TRUE(cell(0)->isDimmed());
    EXPECT_TRUE(enter(mime.get(), overCell(2)));
    // Card a is taken out of place 0 and shown at place 2, so b and c move up: abcd becomes bcad.
    // The save count below is still 0, as this is only a preview.
    EXPECT_EQ(controller->shownOrder(),
              (QList<QUuid>{cards[1]->id(), cards[2]->id(), cards[0]->id(), cards[3]->id()}));
    EXPECT_EQ(saves, 0);

    const auto [taken, action] = drop(mime.get(), overCell(2));
    EXPECT_TRUE(taken);
    EXPECT_EQ(action, Qt::MoveAction);
    controller->endDrag();
    // Storing may go on after the drop has returned, so the counts are only read once it has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isStoring(); }));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(reordered.count(), 1);
    EXPECT_EQ(stored(), QStringLiteral("bcad"));
    EXPECT_FALSE(cell(0)->isDimmed());
    EXPECT_TRUE(delivered().isEmpty()) << "a reorder is never captured as new content";
}

TEST_F(Board, ACardOfAnotherGridIsTakenOnACardButStoresNothingAndTheBackgroundRefusesIt)
{
    auto elsewhere = pinora::testing::memoryContext();
    // A second controller on the same context and folder stands for another grid. The card is the
    // same, so only the controller that began the drag makes the difference.
    CardReorderController panel(*context, [this] { return ids(); });
    panel.setFolder(folderID);
    auto mime = panel.beginDrag(cards[0]->id());
    ASSERT_TRUE(mime);

    EXPECT_TRUE(enter(mime.get(), overCell(2)));
    EXPECT_FALSE(controller->drag()->previewOrder()) << "only the grid the drag began in previews";
    EXPECT_TRUE(drop(mime.get(), overCell(2)).first);
    // The same mime data is accepted over a card and refused over the background.
    EXPECT_FALSE(drop(mime.get(), overBackground).first);
    panel.endDrag();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(stored(), QStringLiteral("abcd"));
}

TEST_F(Board, ADragReleasedElsewhereOrCancelledLeavesTheOrderAlone)
{
    auto mime = controller->beginDrag(cards[3]->id());
    EXPECT_TRUE(enter(mime.get(), overCell(0)));
    ASSERT_TRUE(controller->drag()->previewOrder());
    // No drop came before this, so ending the drag has to discard the preview and restore the
    // dimmed card by itself.
    controller->endDrag();
    EXPECT_FALSE(controller->drag()->previewOrder());
    EXPECT_FALSE(cell(3)->isDimmed());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(stored(), QStringLiteral("abcd"));
}

TEST_F(Board, OutsideContentOverACellReachesTheSurfaceAroundTheGrid)
{
    QMimeData text;
    text.setData(QStringLiteral("text/plain"), "from another program");
    auto* surface = qobject_cast<ContentDropTarget*>(root.get());
    // The pointer is over a cell, but a cell only takes cards. The text has to pass through it to
    // the surface, which then shows itself as the target.
    EXPECT_TRUE(enter(&text, overCell(1)));
    EXPECT_TRUE(surface->isTargeted());
    const auto [taken, action] = drop(&text, overCell(1));
    EXPECT_TRUE(taken);
    EXPECT_EQ(action, Qt::CopyAction);
    EXPECT_FALSE(surface->isTargeted());
    EXPECT_EQ(delivered(), QVariantList{1});
    EXPECT_EQ(saves, 0);
}

TEST_F(Board, WithReorderingOffCardsNeitherDragNorDimButOutsideContentStillLands)
{
    // Without a folder there is no order to keep, so beginDrag returns nothing and no cell dims.
    controller->setFolder(std::nullopt);
    EXPECT_FALSE(controller->beginDrag(cards[0]->id()));
    EXPECT_FALSE(cell(0)->isDimmed());

    // The board's own controller can't start a drag now, so the card's mime data comes from
    // another one that has a folder.
    CardReorderController panel(*context, [this] { return ids(); });
    panel.setFolder(folderID);
    auto card = panel.beginDrag(cards[0]->id());
    EXPECT_FALSE(enterAndLeave(card.get(), overCell(1)));
    EXPECT_FALSE(enterAndLeave(card.get(), overBackground));

    QMimeData text;
    text.setData(QStringLiteral("text/plain"), "still welcome");
    EXPECT_TRUE(enter(&text, overCell(1)));
    EXPECT_TRUE(drop(&text, overCell(1)).first);
    EXPECT_EQ(delivered(), QVariantList{1});
    EXPECT_EQ(saves, 0);
}
