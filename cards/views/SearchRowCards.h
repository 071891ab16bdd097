#pragma once

#include "CardCellModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace pinora {

class SearchResultsModel;

// The cards of one row of the search results as the grid's cells read them: the card
// grid's roles, the picks and the copy feedback. Result cells carry no shortcut number.
class SearchRowCards : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        pinora::SearchResultsModel* results READ results WRITE setResults NOTIFY inputChanged)
    // The row of the results.
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY inputChanged)
    // What the cells bind to.
    Q_PROPERTY(QAbstractItemModel* cells READ cells NOTIFY cellsChanged)
public:
    explicit SearchRowCards(QObject* parent = nullptr);
    ~SearchRowCards() override;

    SearchResultsModel* results() const { return m_results; }
    void setResults(SearchResultsModel* results);
    int row() const { return m_row; }
    void setRow(int row);
    QAbstractItemModel* cells() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void inputChanged();
    void cellsChanged();

private:
    void reload();
    void rebuildCells();

    QPointer<SearchResultsModel> m_results;
    int m_row = -1;
    QList<CardCellFields> m_cards;
    std::unique_ptr<CardCellModel> m_cells;
};

} // namespace pinora
