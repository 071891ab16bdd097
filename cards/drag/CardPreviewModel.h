#pragma once

#include "CardDragState.h"

#include <QAbstractProxyModel>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

namespace pinora {

// A grid's cards with the drag preview shown: the dragged card's row stands where the drop
// would put it, every other row in its stored order. The preview arrives and leaves as one
// row move, so cells animate and keep their state; changes of the cards underneath pass
// through row by row, with the preview taken off before them and put back after.
class CardPreviewModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    // The ids of the source's rows, in row order.
    using RowIDs = std::function<QList<QUuid>()>;

    CardPreviewModel(CardDragState* drag, RowIDs rowIDs, QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    using Move = std::pair<int, int>;

    int sourceRow(int row) const;
    int proxyRow(int row) const;
    // Shows `move` in place of the move shown now, one row move at a time.
    void show(const std::optional<Move>& move);
    void follow();
    void connectSource(QAbstractItemModel* source);

    QPointer<CardDragState> m_drag;
    RowIDs m_rowIDs;
    // The dragged card's source row and the row it is shown at.
    std::optional<Move> m_move;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace pinora
