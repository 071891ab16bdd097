/*
 * Presents a flat source model with at most one row shown elsewhere, so a grid can preview a drag
 * without the source being changed. The move is kept as a pair of source row and shown row, and
 * sourceRow() and proxyRow() translate through it in opposite directions. follow() asks the drag
 * state for the current move and show() applies it with row-move signals. Source changes first
 * switch the preview off, are passed on with their own row numbers, and then call follow() to
 * bring it back.
 */
#include "CardPreviewModel.h"

namespace pinora {

CardPreviewModel::CardPreviewModel(CardDragState* drag, RowIDs rowIDs, QObject* parent)
    : QAbstractProxyModel(parent), m_drag(drag), m_rowIDs(std::move(rowIDs))
{
    if (m_drag)
        connect(m_drag, &CardDragState::previewOrderChanged, this, &CardPreviewModel::follow);
}

void CardPreviewModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Cleared directly and not through show(), whose row-move signals have no place inside a model
    // reset.
    m_move.reset();
    QAbstractProxyModel::setSourceModel(source);
    if (source)
        connectSource(source);
    endResetModel();
    // Waits until the reset has ended, since it may itself announce a row move.
    follow();
}

void CardPreviewModel::connectSource(QAbstractItemModel* source)
{
    using M = QAbstractItemModel;
    // Every change underneath is passed on as it is, with the preview off meanwhile.
    const auto off = [this] { show(std::nullopt); };
    // The source reports its own row numbers, which equal the proxy's only while no move is shown.
    // That is why the preview goes off before each begin call and follow() comes after the
    // matching end call.
    m_connections = {
        connect(source, &M::rowsAboutToBeInserted, this,
                [this, off](const QModelIndex&, int first, int last) {
                    off();
                    beginInsertRows({}, first, last);
                }),
        connect(source, &M::rowsInserted, this,
                [this] {
                    endInsertRows();
                    follow();
                }),
        connect(source, &M::rowsAboutToBeRemoved, this,
                [this, off](const QModelIndex&, int first, int last) {
                    off();
                    beginRemoveRows({}, first, last);
                }),
        connect(source, &M::rowsRemoved, this,
                [this] {
                    endRemoveRows();
                    follow();
                }),
        connect(source, &M::rowsAboutToBeMoved, this,
                [this, off](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    off();
                    beginMoveRows({}, first, last, {}, to);
                }),
        connect(source, &M::rowsMoved, this,
                [this] {
                    endMoveRows();
                    follow();
                }),
        connect(source, &M::modelAboutToBeReset, this,
                [this] {
                    beginResetModel();
                    m_move.reset();
                }),
        connect(source, &M::modelReset, this,
                [this] {
                    endResetModel();
                    follow();
                }),
        connect(source, &M::layoutAboutToBeChanged, this,
                [this, off] {
                    off();
                    emit layoutAboutToBeChanged();
                }),
        connect(source, &M::layoutChanged, this,
                [this] {
                    emit layoutChanged();
                    follow();
                }),
        connect(source, &M::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles) {
                    // Neighbouring source rows may be shown apart, so the signal covers the
                    // smallest range holding them all. With the move {0, 2}, source rows 0 and 1
                    // are shown at 2 and 0, and the range is 0 to 2. The start values leave `last`
                    // at -1 when there is no row to report.
                    int first = rowCount(), last = -1;
                    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                        first = std::min(first, proxyRow(row));
                        last = std::max(last, proxyRow(row));
                    }
                    if (last >= 0)
                        emit dataChanged(index(first, 0), index(last, 0), roles);
                }),
    };
}

QModelIndex CardPreviewModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, column);
}

QModelIndex CardPreviewModel::parent(const QModelIndex&) const
{
    return {};
}

int CardPreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int CardPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

// Rows between the two ends shift by one to close the gap. With {0, 2}, the source A B C D is
// shown as B C A D: rows 0, 1, 2 and 3 read source rows 1, 2, 0 and 3.
int CardPreviewModel::sourceRow(int row) const
{
    if (!m_move)
        return row;
    const auto [from, to] = *m_move;
    if (row == to)
        return from;
    if (from < to && row >= from && row < to)
        return row + 1;
    if (from > to && row > to && row <= from)
        return row - 1;
    return row;
}

// The inverse of sourceRow(), and it must stay so: with {0, 2}, source rows 0, 1 and 2 are shown
// at 2, 0 and 1.
int CardPreviewModel::proxyRow(int row) const
{
    if (!m_move)
        return row;
    const auto [from, to] = *m_move;
    if (row == from)
        return to;
    if (from < to && row > from && row <= to)
        return row - 1;
    if (from > to && row >= to && row < from)
        return row + 1;
    return row;
}

QModelIndex CardPreviewModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    return sourceModel()->index(sourceRow(proxyIndex.row()), proxyIndex.column());
}

QModelIndex CardPreviewModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    return index(proxyRow(sourceIndex.row()), sourceIndex.column());
}

QHash<int, QByteArray> CardPreviewModel::roleNames() const
{
    return sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
}

void CardPreviewModel::show(const std::optional<Move>& move)
{
    if (m_move == move)
        return;
    if (m_move) {
        // The dragged row goes back to its stored place first.
        const auto [from, to] = *m_move;
        // beginMoveRows counts the destination before the row is taken out, so a downward move
        // needs one more. Undoing {3, 1} moves row 1 to destination 4; undoing {0, 2} moves row 2
        // to 0.
        beginMoveRows({}, to, to, {}, from > to ? from + 1 : from);
        // The mapping changes between begin and end, so views that read rows after the end signal
        // see the new order.
        m_move.reset();
        endMoveRows();
    }
    if (move) {
        const auto [from, to] = *move;
        // previewMove() gives no move whose two rows are equal, which beginMoveRows would refuse.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        m_move = move;
        endMoveRows();
    }
}

void CardPreviewModel::follow()
{
    std::optional<Move> move;
    if (m_drag && sourceModel() && m_drag->previewOrder()) {
        const QList<QUuid> ids = m_rowIDs ? m_rowIDs() : QList<QUuid>();
        // The move is given in positions within `ids`, which can't be applied as rows when the
        // counts differ; the preview then stays off.
        if (ids.size() == rowCount()) {
            if (const auto found = m_drag->previewMove(ids))
                move = Move{int(found->first), int(found->second)};
        }
    }
    show(move);
}

} // namespace pinora
