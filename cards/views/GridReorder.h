#pragma once

#include "CardPreviewModel.h"
#include "CardReorderController.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAbstractItemModel;

namespace pinora {

class CardGrid;

// Drag reordering for one card grid: the reorder controller its cells and background use,
// over the grid's store, folder and rows, and the grid's cards with the drag preview
// shown. A stored reorder asks for a sync; a failed one says "common.saveFailed".
class GridReorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(pinora::CardGrid* grid READ grid WRITE setGrid NOTIFY gridChanged)
    Q_PROPERTY(pinora::CardReorderController* controller READ controller NOTIFY controllerChanged)
    Q_PROPERTY(QAbstractItemModel* cards READ cards NOTIFY controllerChanged)
public:
    explicit GridReorder(QObject* parent = nullptr);
    ~GridReorder() override;

    CardGrid* grid() const { return m_grid; }
    void setGrid(CardGrid* grid);
    CardReorderController* controller() const { return m_controller.get(); }
    QAbstractItemModel* cards() const;

signals:
    void gridChanged();
    void controllerChanged();

private:
    void rebuild();
    void follow();

    QPointer<CardGrid> m_grid;
    std::unique_ptr<CardReorderController> m_controller;
    std::unique_ptr<CardPreviewModel> m_preview;
};

} // namespace pinora
