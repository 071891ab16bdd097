#pragma once

#include "CardCell.h"
#include "CardsEnvironment.h"
#include "SearchResults.h"
#include "SearchSession.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace pinora {

class CardSearch;
class ModelContext;

// The search results laid out for a lazy list: for each folder with matches a header row,
// then its cards in rows of `columns`. What a cell shows is read from the store only for
// the rows the view asks for, in the background: a cell not read yet shows empty, and its
// row changes once it is in. The searched text follows `searchText` after it has stayed
// unchanged for 0.2 seconds; the first text is searched at once. The rows follow the
// library while they are shown; the rows that stay the same are kept, so the list does
// not jump back to the top when a card is saved.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    // The search of the library and the window's card services; neither is owned.
    Q_PROPERTY(QObject* cardSearch READ cardSearch WRITE setCardSearch NOTIFY servicesChanged)
    Q_PROPERTY(pinora::CardsEnvironment* environment READ environment WRITE setEnvironment NOTIFY
                   servicesChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)
    Q_PROPERTY(int groupCount READ groupCount NOTIFY groupsChanged)
    // The search is done and found nothing.
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY emptyChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        FolderIDRole,
        FolderNameRole,
        CardCountRole,
        GroupIndexRole,
        FirstIndexRole,
        CardsRole,
    };
    Q_ENUM(Role)

    using TimerFactory = std::function<std::unique_ptr<DebounceTimer>()>;

    explicit SearchResultsModel(QObject* parent = nullptr);
    // Tests wait by hand.
    SearchResultsModel(TimerFactory timers, QObject* parent = nullptr);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString query() const { return m_session ? m_session->query() : QString(); }
    QObject* cardSearch() const;
    void setCardSearch(QObject* search);
    CardsEnvironment* environment() const { return m_environment; }
    void setEnvironment(CardsEnvironment* environment);
    int columns() const { return m_columns; }
    void setColumns(int columns);
    bool isBusy() const { return m_session && m_session->isBusy(); }
    int groupCount() const { return int(m_groups.size()); }
    bool isEmpty() const { return m_searched && !isBusy() && m_groups.isEmpty(); }
    const QList<SearchGroup>& groups() const { return m_groups; }
    // What the cells of a row of cards show; nothing for a header. A card whose cell is not
    // held yet has only its id, or what it showed before the store changed, until its read
    // is in (a dataChanged of its row).
    QList<CardCellFields> cellsOfRow(int row) const;
    // Cells asked for are being read.
    bool isReadingCells() const { return m_cellsAsked || !m_cellsReading.isEmpty(); }

    // The keyboard's way over the cards. A place is a card's row in this list (y) and its
    // column in that row (x); (-1, -1) is none.
    // The first card, or none.
    Q_INVOKABLE QPoint firstCard() const;
    // `place` while it is a card, else the first card: a place kept over a change of the
    // results.
    Q_INVOKABLE QPoint cardPlace(QPoint place) const;
    // The card an arrow key leads to from `place`: Left and Right go through the cards in
    // reading order, from row to row; Up and Down go to the nearest card of the row of
    // cards above or below, past the folder headers. None at the ends, or for other keys.
    Q_INVOKABLE QPoint neighbour(QPoint place, int key) const;
    // The id of the card at `place`; nothing when it is none.
    Q_INVOKABLE QVariant cardAt(QPoint place) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void searchTextChanged();
    void queryChanged();
    void servicesChanged();
    void columnsChanged();
    void busyChanged();
    void groupsChanged();
    void emptyChanged();

private:
    // A header (count 0) or a run of cards of one group.
    struct Row {
        int group = 0;
        int first = 0;
        int count = 0;

        friend bool operator==(const Row&, const Row&) = default;
    };
    void startSession();
    void takeGroups();
    void appendGroups(int first);
    void followEmpty();
    QList<Row> layOut(int firstGroup = 0) const;
    void becomeRows(QList<Row> rows, const QList<SearchGroup>& groups);
    QVariantList cardsOf(int index) const;
    QList<QUuid> idsOfRow(int row) const;
    // The cells of `ids` on `row` that are not held are read: at once from a store kept in
    // memory, else in the background with those of the other rows the view asks for now.
    void wantCells(int row, const QList<QUuid>& ids) const;
    void readWantedCells();
    // A card's place in the results: its group and its index there.
    using CardPlace = std::pair<int, int>;
    QCoro::Task<> readCellsInBackground(QList<QUuid> ids, QList<CardPlace> places,
                                        quint64 generation);
    static std::optional<QList<CardCellFields>> readCells(ModelContext& context,
                                                          const QList<QUuid>& ids);
    // Holds the cells read for `ids`, which the rows from `firstRow` to `lastRow` show; an
    // id the read did not find is a card gone since the search, held as an empty cell until
    // the results follow.
    void keepCells(const QList<QUuid>& ids, const QList<CardCellFields>& cells, int firstRow,
                   int lastRow) const;
    // The row that shows the card at `place`; -1 for none.
    int rowOf(CardPlace place) const;
    // What is held and being read may no longer be what the store holds: it is read again,
    // and shown as it was until then.
    void forgetCells();
    int cardsInRow(int row) const;
    // The nearest row of cards from `row` on (step 1) or back (step -1); -1 for none.
    int cardRowFrom(int row, int step) const;

    TimerFactory m_timers;
    QString m_searchText;
    QPointer<CardSearch> m_search;
    QPointer<CardsEnvironment> m_environment;
    std::unique_ptr<SearchSession> m_session;
    int m_columns = 1;
    bool m_searched = false;
    bool m_wasEmpty = false;
    QList<SearchGroup> m_groups;
    QList<Row> m_rows;
    mutable QHash<QUuid, CardCellFields> m_cells;
    // What the cells held before the store changed showed: shown until their new values
    // are read.
    mutable QHash<QUuid, CardCellFields> m_formerCells;
    // Rows whose cells the view asked for since the last read went out, and whether that
    // read is due.
    mutable QList<int> m_wantedRows;
    mutable bool m_cellsAsked = false;
    // Cards whose cells are being read; a read that comes back after forgetCells() is moot.
    QSet<QUuid> m_cellsReading;
    quint64 m_cellsGeneration = 0;
};

} // namespace pinora
