#pragma once

#include "CardReorderController.h"
#include "ClipCard.h"
#include "Folder.h"
#include "GridDropArea.h"
#include "ModelContext.h"
#include "QmlHarness.h"
#include "ReorderDragArea.h"
#include "UuidText.h"
#include "support/MemoryStore.h"

#include <QQuickItem>

#include <memory>

namespace pinora::testing {

// A folder of cards a, b, c, d stored in that order, and a board that shows them: a
// content drop target around a grid of four cells in a row, 100 points each, wired to
// one reorder controller. It counts the store's writes and the surface's deliveries.
struct CardBoard {
    std::unique_ptr<ModelContext> context = memoryContext();
    QUuid folderID;
    QList<std::shared_ptr<ClipCard>> cards;
    int saves = 0;
    std::unique_ptr<CardReorderController> controller;
    std::unique_ptr<QQuickItem> root;
    QList<ReorderDragArea*> cells;

    // False, with the harness's warnings, when the board did not load. `cell` is the
    // type of the cells: the bare item, or the decoration a grid lays over its cells.
    bool build(QmlHarness& harness, const QString& cell = QStringLiteral("ReorderDragArea"))
    {
        auto folder = insertFolder(*context, QStringLiteral("F"));
        folderID = folder->id();
        const QDateTime updated = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        for (const char* key : {"a", "b", "c", "d"})
            cards.append(insertCard(*context, folder, QString::fromLatin1(key), updated));
        if (!context->save())
            return false;
        QObject::connect(context.get(), &ModelContext::didSave, [this] { ++saves; });
        controller = std::make_unique<CardReorderController>(*context, [this] { return ids(); });
        controller->setFolder(folderID);

        const QString board = QStringLiteral(R"(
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
                        Item { width: 100; height: 100; CELL { objectName: "cell0" } }
                        Item { width: 100; height: 100; CELL { objectName: "cell1" } }
                        Item { width: 100; height: 100; CELL { objectName: "cell2" } }
                        Item { width: 100; height: 100; CELL { objectName: "cell3" } }
                    }
                }
            }
        )");
        QString qml = board;
        root.reset(qobject_cast<QQuickItem*>(
            harness.create(qml.replace(QStringLiteral("CELL"), cell)).release()));
        if (!root)
            return false;
        root->findChild<GridDropArea*>(QStringLiteral("grid"))->setController(controller.get());
        for (int i = 0; i < 4; ++i) {
            cells.append(root->findChild<ReorderDragArea*>(QStringLiteral("cell%1").arg(i)));
            cells[i]->setController(controller.get());
            cells[i]->setSize({100, 100});
            // A decoration takes its card from the cell; the bare item directly.
            if (!cells[i]->setProperty("cardID", uuidText(cards[i]->id())))
                cells[i]->setCardId(uuidText(cards[i]->id()));
        }
        return true;
    }

    QList<QUuid> ids() const
    {
        QList<QUuid> list;
        for (const auto& card : cards)
            list.append(card->id());
        return list;
    }

    // Titles of the folder's cards in stored order.
    QString stored() const
    {
        auto ordered = ClipCard::orderedForWriting(folderID, *context);
        QString out;
        for (const auto& card : *ordered)
            out += card->title();
        return out;
    }

    QVariantList delivered() const { return root->property("delivered").toList(); }
};

} // namespace pinora::testing
