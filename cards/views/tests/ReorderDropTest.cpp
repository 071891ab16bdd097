#include "CardDragMimeData.h"
#include "CardReorderController.h"
#include "ClipCard.h"
#include "ContentDropTarget.h"
#include "Folder.h"
#include "GridDropArea.h"
#include "ModelContext.h"
#include "QmlHarness.h"
#include "ReorderDragArea.h"
#include "UuidText.h"
#include "support/MemoryStore.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Pinora_CardsPlugin)

using namespace pinora;
using pinora::testing::QmlHarness;

namespace {

const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// The board: a content drop target around a grid of four cells in a row, 100 points each.
const char* const boardQml = R"(
    import QtQuick
    import Pinora.Cards
    ContentDropTarget {
        width: 400; height: 300
        property var delivered: []
        onDrop: (content) => delivered.push(content.count)
        GridDropArea {
            objectName: "grid"
            anchors.fill: parent
            Row {
                ReorderDragArea { objectName: "cell0"; width: 100; height: 100 }
                ReorderDragArea { objectName: "cell1"; width: 100; height: 100 }
                ReorderDragArea { objectName: "cell2"; width: 100; height: 100 }
                ReorderDragArea { objectName: "cell3"; width: 100; height: 100 }
            }
        }
    }
)";

// A shown board over a folder of cards a, b, c, d, with its controller, and what the
// store and the surface were asked to do.
class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto folder = pinora::testing::insertFolder(*context, QStringLiteral("F"));
        folderID = folder->id();
        for (const char* key : {"a", "b", "c", "d"})
            cards.append(
                pinora::testing::insertCard(*context, folder, QString::fromLatin1(key), t0));
        ASSERT_TRUE(context->save());
        QObject::connect(context.get(), &ModelContext::didSave, [this] { ++saves; });

        controller = std::make_unique<CardReorderController>(*context, [this] { return ids(); });
        controller->setFolder(folderID);
        root.reset(
            qobject_cast<QQuickItem*>(harness.create(QString::fromLatin1(boardQml)).release()));
        ASSERT_TRUE(root) << harness.warnings().join('\n').toStdString();
        root->findChild<GridDropArea*>(QStringLiteral("grid"))->setController(controller.get());
        for (int i = 0; i < 4; ++i) {
            auto* cell = root->findChild<ReorderDragArea*>(QStringLiteral("cell%1").arg(i));
            ASSERT_TRUE(cell);
            cell->setController(controller.get());
            cell->setCardId(uuidText(cards[i]->id()));
        }
        window.resize(400, 300);
        root->setParentItem(window.contentItem());
        window.show();
        QCoreApplication::processEvents();
    }

    QList<QUuid> ids() const
    {
        QList<QUuid> list;
        for (const auto& card : cards)
            list.append(card->id());
        return list;
    }

    QString stored() const
    {
        auto ordered = ClipCard::orderedForWriting(folderID, *context);
        QString out;
        for (const auto& card : *ordered)
            out += card->title();
        return out;
    }

    static QPoint overCell(int i) { return {i * 100 + 50, 50}; }
    static constexpr QPoint overBackground{200, 250};

    bool enter(QMimeData* mime, QPoint at)
    {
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
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
        return {event.isAccepted(), event.dropAction()};
    }
    QVariantList delivered() const { return root->property("delivered").toList(); }
    ReorderDragArea* cell(int i) const
    {
        return root->findChild<ReorderDragArea*>(QStringLiteral("cell%1").arg(i));
    }

    QmlHarness harness;
    std::unique_ptr<ModelContext> context = pinora::testing::memoryContext();
    QUuid folderID;
    QList<std::shared_ptr<ClipCard>> cards;
    int saves = 0;
    std::unique_ptr<CardReorderController> controller;
    std::unique_ptr<QQuickItem> root;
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
    EXPECT_EQ(controller->shownOrder(),
              (QList<QUuid>{cards[1]->id(), cards[2]->id(), cards[0]->id(), cards[3]->id()}));
    EXPECT_EQ(saves, 0);

    const auto [taken, action] = drop(mime.get(), overCell(2));
    EXPECT_TRUE(taken);
    EXPECT_EQ(action, Qt::MoveAction);
    controller->endDrag();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(reordered.count(), 1);
    EXPECT_EQ(stored(), QStringLiteral("bcad"));
    EXPECT_FALSE(cell(0)->isDimmed());
    EXPECT_TRUE(delivered().isEmpty()) << "a reorder is never captured as new content";
}

TEST_F(Board, ACardOfAnotherGridIsTakenOnACardButStoresNothingAndTheBackgroundRefusesIt)
{
    auto elsewhere = pinora::testing::memoryContext();
    CardReorderController panel(*context, [this] { return ids(); });
    panel.setFolder(folderID);
    auto mime = panel.beginDrag(cards[0]->id());
    ASSERT_TRUE(mime);

    EXPECT_TRUE(enter(mime.get(), overCell(2)));
    EXPECT_FALSE(controller->drag()->previewOrder()) << "only the grid the drag began in previews";
    EXPECT_TRUE(drop(mime.get(), overCell(2)).first);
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
    controller->setFolder(std::nullopt);
    EXPECT_FALSE(controller->beginDrag(cards[0]->id()));
    EXPECT_FALSE(cell(0)->isDimmed());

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
