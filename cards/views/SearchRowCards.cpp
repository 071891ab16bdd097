/*
 * Turns one row of the search results into a list model of its own, with a cell model on top that
 * the views bind to. A new results object, a new row number or a dataChanged that covers the row
 * leads to reload(), which copies the row's cells into m_cards; data() answers from that copy
 * alone. When the results object or its services change, rebuildCells() makes a new cell model
 * first and then reloads.
 */
#include "SearchRowCards.h"

#include "CardListModel.h"
#include "CardSelection.h"
#include "SearchResultsModel.h"
#include "UuidText.h"

namespace pinora {

namespace {

// The grid's cell rules, without the shortcut numbers of the grid's first nine places.
class SearchCellModel final : public CardCellModel {
public:
    using CardCellModel::CardCellModel;

    // Zero is what the grid gives its own cells past the ninth place, so the views need no special
    // case for search results.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == ShortcutNumberRole)
            return 0;
        return CardCellModel::data(index, role);
    }
};

} // namespace

SearchRowCards::SearchRowCards(QObject* parent) : QAbstractListModel(parent) {}

SearchRowCards::~SearchRowCards() = default;

void SearchRowCards::setResults(SearchResultsModel* results)
{
    if (results == m_results)
        return;
    // Without this the former results would go on reloading this row for changes that are no
    // longer its own.
    if (m_results)
        disconnect(m_results, nullptr, this, nullptr);
    m_results = results;
    if (results) {
        // Both ends of the range count: a change of rows 2 to 4 reloads row 3 and row 4, but not
        // row 5.
        connect(results, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to) {
                    if (m_row >= from.row() && m_row <= to.row())
                        reload();
                });
        // The environment can be set after the results are. The cell model takes selection and
        // feedback in its constructor, so it has to be made anew then.
        connect(results, &SearchResultsModel::servicesChanged, this, &SearchRowCards::rebuildCells);
    }
    emit inputChanged();
    rebuildCells();
}

void SearchRowCards::setRow(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    emit inputChanged();
    reload();
}

QAbstractItemModel* SearchRowCards::cells() const
{
    return m_cells.get();
}

void SearchRowCards::rebuildCells()
{
    CardsEnvironment* environment = m_results ? m_results->environment() : nullptr;
    m_cells =
        std::make_unique<SearchCellModel>(environment ? environment->selection() : nullptr,
                                          environment ? environment->copyFeedback() : nullptr);
    m_cells->setSourceModel(this);
    emit cellsChanged();
    reload();
}

// Resets the model only when the ids or their order differ, since a reset makes views build their
// cells again. From ids (a, b) to (a, c) is a reset; (a, b) again with a title now read in is a
// dataChanged of both places.
void SearchRowCards::reload()
{
    QList<CardCellFields> cards =
        m_results ? m_results->cellsOfRow(m_row) : QList<CardCellFields>();
    const auto ids = [](const QList<CardCellFields>& list) {
        QList<QUuid> out;
        for (const auto& card : list)
            out << card.id;
        return out;
    };
    if (ids(cards) != ids(m_cards)) {
        beginResetModel();
        m_cards = std::move(cards);
        endResetModel();
        return;
    }
    m_cards = std::move(cards);
    // An empty row has no first or last index to report.
    if (!m_cards.isEmpty())
        emit dataChanged(index(0), index(int(m_cards.size()) - 1));
}

int SearchRowCards::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant SearchRowCards::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const CardCellFields& card = m_cards[index.row()];
    switch (role) {
    case CardListModel::IdRole:
        return uuidText(card.id);
    case Qt::DisplayRole:
    case CardListModel::TitleRole:
        return card.title;
    case CardListModel::PreviewRole:
        return card.preview;
    case CardListModel::TypeRole:
        return rawValue(card.type);
    case CardListModel::CanonicalUTIRole:
        return card.canonicalUTI;
    case CardListModel::BlobIDRole:
        // A card without a blob gives an invalid QVariant, which QML sees as undefined rather than
        // as an empty id.
        return card.blobID ? QVariant(*card.blobID) : QVariant();
    }
    return {};
}

QHash<int, QByteArray> SearchRowCards::roleNames() const
{
    return {{CardListModel::IdRole, "cardID"},
            {CardListModel::TitleRole, "title"},
            {CardListModel::PreviewRole, "preview"},
            {CardListModel::TypeRole, "type"},
            {CardListModel::CanonicalUTIRole, "canonicalUTI"},
            {CardListModel::BlobIDRole, "blobID"}};
}

} // namespace pinora
