/*
 * Lays the groups of a search out as list rows, a header for each group and then rows of up to
 * m_columns cards, and fills in the cards' texts as the view asks for them. The search text goes
 * to a session, whose groups come back whole or appended and become rows through layOut. Cells
 * travel apart from the groups: asking for a row notes what is missing, a queued call gathers the
 * noted rows into one background read, and dataChanged makes the view ask again. A generation
 * number, raised whenever the held cells are forgotten, drops the reads that this overtakes.
 */
#include "SearchResultsModel.h"

#include "CardSearch.h"
#include "ClipCard.h"
#include "ClipStore.h"
#include "Log.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "UuidText.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <tuple>

namespace pinora {

namespace {

// Cells whose texts are kept at most; the view only ever shows a screenful.
constexpr int cachedCells = 2000;
// The cards after those the view asks for whose cells come along in the same read: the view
// scrolls on to them next.
constexpr int cellsReadAhead = 48;

} // namespace

// The factory is called once for each session, so a session never shares its timer with the one
// before it.
SearchResultsModel::SearchResultsModel(QObject* parent)
    : SearchResultsModel([] { return std::make_unique<MonotonicDebounceTimer>(); }, parent)
{
}

SearchResultsModel::SearchResultsModel(TimerFactory timers, QObject* parent)
    : QAbstractListModel(parent), m_timers(std::move(timers))
{
    // An edit can leave the groups as they were and still change what a cell shows.
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this, [this] {
        // The cells go before the signal: a view may call data() from within dataChanged and would
        // otherwise be given the old ones.
        forgetCells();
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {CardsRole});
    });
}

void SearchResultsModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // With no search set yet, startSession does nothing and the text waits in m_searchText until
    // setCardSearch starts the session.
    if (m_session)
        m_session->setSearchText(text);
    else
        startSession();
}

QObject* SearchResultsModel::cardSearch() const
{
    return m_search.data();
}

void SearchResultsModel::setCardSearch(QObject* search)
{
    // An object of another type casts to null and so counts as no search.
    auto* cardSearch = qobject_cast<CardSearch*>(search);
    if (cardSearch == m_search)
        return;
    m_search = cardSearch;
    // The session was made over the old search, and startSession does nothing while one exists, so
    // it has to go first. The rows already laid out stay until new groups arrive.
    m_session.reset();
    emit servicesChanged();
    startSession();
}

void SearchResultsModel::setEnvironment(CardsEnvironment* environment)
{
    if (environment == m_environment)
        return;
    m_environment = environment;
    // Both sets of cells came from the old environment's store. After a save the former ones may
    // stand in for a while; here they may not.
    forgetCells();
    m_formerCells.clear();
    emit servicesChanged();
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {CardsRole});
}

void SearchResultsModel::setColumns(int columns)
{
    // At least one column: with 0 the loop in layOut would never advance, and rowOf would divide
    // by zero.
    columns = std::max(columns, 1);
    if (columns == m_columns)
        return;
    m_columns = columns;
    emit columnsChanged();
    // Only the layout changes here, so the same groups serve as the old and the new ones.
    becomeRows(layOut(), m_groups);
}

void SearchResultsModel::startSession()
{
    if (!m_search || m_session)
        return;
    // The view is made once the search field holds text, and that text is searched at once.
    m_session = std::make_unique<SearchSession>(*m_search, m_searchText, m_timers());
    connect(m_session.get(), &SearchSession::queryChanged, this, &SearchResultsModel::queryChanged);
    connect(m_session.get(), &SearchSession::groupsChanged, this, &SearchResultsModel::takeGroups);
    connect(m_session.get(), &SearchSession::groupsAppended, this,
            &SearchResultsModel::appendGroups);
    connect(m_session.get(), &SearchSession::busyChanged, this, [this] {
        // A search that ends without handing over groups still counts as having searched.
        if (!m_session->isBusy())
            m_searched = true;
        emit busyChanged();
        followEmpty();
    });
    // The session could not be heard before the connections above, so its starting state is
    // announced by hand.
    emit queryChanged();
    emit busyChanged();
    followEmpty();
}

void SearchResultsModel::takeGroups()
{
    const QList<SearchGroup> groups = m_session->groups();
    m_searched = true;
    // This also raises the generation. A read still under way holds places that count in the old
    // groups and must not be matched against the new ones.
    forgetCells();
    // becomeRows needs both lists: the present rows index the old groups, while layOut and the new
    // rows index m_groups.
    const QList<SearchGroup> old = std::exchange(m_groups, groups);
    becomeRows(layOut(), old);
    emit groupsChanged();
    followEmpty();
}

void SearchResultsModel::appendGroups(int first)
{
    // The groups before `first` and their rows stay as they are; the cells they show are
    // still right, since the search read the same store.
    m_groups = m_session->groups();
    // An append leaves the generation alone, since earlier groups keep their indexes and reads
    // under way stay valid. The insert range is inclusive: 3 rows added to 10 are announced as 10
    // to 12, and an empty addition has no valid range.
    const QList<Row> added = layOut(first);
    if (!added.isEmpty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + added.size() - 1));
        m_rows.append(added);
        endInsertRows();
    }
    emit groupsChanged();
    followEmpty();
}

void SearchResultsModel::followEmpty()
{
    // m_wasEmpty is the last state announced, so callers can come here after any change and the
    // signal goes out only on a real turn.
    if (isEmpty() == m_wasEmpty)
        return;
    m_wasEmpty = isEmpty();
    emit emptyChanged();
}

// A count of 0 marks a header. With 3 columns, a group of 7 cards gives the header, then rows
// starting at 0, 3 and 6 that hold 3, 3 and 1 cards. A group without cards gives its header alone.
QList<SearchResultsModel::Row> SearchResultsModel::layOut(int firstGroup) const
{
    QList<Row> rows;
    for (int g = firstGroup; g < m_groups.size(); ++g) {
        rows.append(Row{g, 0, 0});
        const int cards = int(m_groups[g].cardIDs.size());
        for (int first = 0; first < cards; first += m_columns)
            rows.append(Row{g, first, std::min(m_columns, cards - first)});
    }
    return rows;
}

void SearchResultsModel::becomeRows(QList<Row> rows, const QList<SearchGroup>& oldGroups)
{
    // Rows that show the same folder and the same cards in both lists stay; the rest in
    // between is replaced.
    const auto same = [&](const Row& before, const Row& after) {
        const SearchGroup& a = oldGroups[before.group];
        const SearchGroup& b = m_groups[after.group];
        // The group index is left out, as a kept row may move to another one. A header has no
        // cards to compare, but it reports the group's card count, so that has to match instead.
        return before.first == after.first && before.count == after.count &&
               a.folderID == b.folderID && a.folderName == b.folderName &&
               (before.count == 0 ? a.cardIDs.size() == b.cardIDs.size()
                                  : a.cardIDs.mid(before.first, before.count) ==
                                        b.cardIDs.mid(after.first, after.count));
    };
    // With rows A B C D becoming A X D, head is 1 and tail is 1: B and C are removed, then X is
    // inserted at 1.
    qsizetype head = 0;
    while (head < m_rows.size() && head < rows.size() && same(m_rows[head], rows[head]))
        ++head;
    qsizetype tail = 0;
    // The bounds leave out the head, so that no row is counted at both ends when one list is a
    // shortened form of the other.
    while (tail < m_rows.size() - head && tail < rows.size() - head &&
           same(m_rows[m_rows.size() - 1 - tail], rows[rows.size() - 1 - tail]))
        ++tail;

    // The kept rows at the end may count their group from another place now; they are
    // renumbered before the views hear of any change.
    for (qsizetype i = 1; i <= tail; ++i)
        m_rows[m_rows.size() - i] = rows[rows.size() - i];
    const qsizetype removed = m_rows.size() - head - tail;
    if (removed > 0) {
        beginRemoveRows({}, int(head), int(head + removed - 1));
        m_rows.remove(head, removed);
        endRemoveRows();
    }
    // After the removal the kept tail starts right at head, so the new rows go in there.
    const qsizetype inserted = rows.size() - head - tail;
    if (inserted > 0) {
        beginInsertRows({}, int(head), int(head + inserted - 1));
        m_rows.insert(head, inserted, Row{});
        for (qsizetype i = head; i < head + inserted; ++i)
            m_rows[i] = rows[i];
        endInsertRows();
    }
    // The kept rows may have a new group index and their cells may have been forgotten, so the
    // signal names no roles and covers every row.
    m_rows = std::move(rows);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    // While becomeRows swaps the rows, m_groups is already the new list, and an old row may point
    // past its end.
    if (row.group >= m_groups.size())
        return {};
    const SearchGroup& group = m_groups[row.group];
    switch (role) {
    case KindRole:
        return row.count == 0 ? QStringLiteral("header") : QStringLiteral("cards");
    case FolderIDRole:
        return uuidText(group.folderID);
    case Qt::DisplayRole:
    case FolderNameRole:
        return group.folderName;
    case CardCountRole:
        return int(group.cardIDs.size());
    case GroupIndexRole:
        return row.group;
    case FirstIndexRole:
        return row.first;
    // Asking for this role is also what sets off the reading of cells not yet held.
    case CardsRole:
        return cardsOf(index.row());
    }
    return {};
}

QHash<int, QByteArray> SearchResultsModel::roleNames() const
{
    return {{KindRole, "kind"},
            {FolderIDRole, "folderID"},
            {FolderNameRole, "folderName"},
            {CardCountRole, "cardCount"},
            {GroupIndexRole, "groupIndex"},
            {FirstIndexRole, "firstIndex"},
            {CardsRole, "cards"}};
}

// Empty for a header and for an index out of range, so callers may pass row numbers noted before
// the layout changed.
QList<QUuid> SearchResultsModel::idsOfRow(int index) const
{
    if (index < 0 || index >= m_rows.size())
        return {};
    const Row& row = m_rows[index];
    if (row.count == 0 || row.group >= m_groups.size())
        return {};
    return m_groups[row.group].cardIDs.mid(row.first, row.count);
}

QList<CardCellFields> SearchResultsModel::cellsOfRow(int index) const
{
    const QList<QUuid> ids = idsOfRow(index);
    // This comes before the lookup because cells of a store in memory are read at once and are
    // found below. Those of a stored file arrive later, and until then a former cell or one with
    // only its id stands in.
    wantCells(index, ids);
    QList<CardCellFields> cells;
    for (const QUuid& id : ids) {
        const auto held = m_cells.constFind(id);
        CardCellFields cell = held != m_cells.constEnd() ? *held : m_formerCells.value(id);
        cell.id = id;
        cells.append(cell);
    }
    return cells;
}

int SearchResultsModel::cardsInRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].count : 0;
}

// Steps over headers from `row` on, by 1 or -1. A start beyond either end gives -1, so callers
// need not check the row they step to.
int SearchResultsModel::cardRowFrom(int row, int step) const
{
    for (; row >= 0 && row < m_rows.size(); row += step) {
        if (cardsInRow(row) > 0)
            return row;
    }
    return -1;
}

QPoint SearchResultsModel::firstCard() const
{
    const int row = cardRowFrom(0, 1);
    return row < 0 ? QPoint(-1, -1) : QPoint(0, row);
}

// Keeps a place that still holds a card and otherwise falls back to the first card, or to (-1, -1)
// when there is none.
QPoint SearchResultsModel::cardPlace(QPoint place) const
{
    if (place.x() >= 0 && place.x() < cardsInRow(place.y()))
        return place;
    return firstCard();
}

QPoint SearchResultsModel::neighbour(QPoint place, int key) const
{
    const QPoint none(-1, -1);
    const int row = place.y();
    const int column = place.x();
    if (column < 0 || column >= cardsInRow(row))
        return none;
    int next = -1;
    switch (key) {
    case Qt::Key_Right:
        if (column + 1 < cardsInRow(row))
            return {column + 1, row};
        // At the end of a row the move goes on to the first card of the next card row, passing
        // over a header; Left mirrors this to the last card of the row before.
        next = cardRowFrom(row + 1, 1);
        return next < 0 ? none : QPoint(0, next);
    case Qt::Key_Left:
        if (column > 0)
            return {column - 1, row};
        next = cardRowFrom(row - 1, -1);
        return next < 0 ? none : QPoint(cardsInRow(next) - 1, next);
    case Qt::Key_Down:
    case Qt::Key_Up:
        // The column is cut to the shorter row: Down from column 2 onto a row with one card lands
        // on column 0.
        next = cardRowFrom(key == Qt::Key_Down ? row + 1 : row - 1, key == Qt::Key_Down ? 1 : -1);
        return next < 0 ? none : QPoint(std::min(column, cardsInRow(next) - 1), next);
    default:
        return none;
    }
}

QVariant SearchResultsModel::cardAt(QPoint place) const
{
    // This covers a bad row too: cardsInRow gives 0 for one, so no column passes and m_rows is not
    // read out of range.
    if (place.x() < 0 || place.x() >= cardsInRow(place.y()))
        return {};
    const Row& row = m_rows[place.y()];
    if (row.group >= m_groups.size())
        return {};
    return QVariant::fromValue(m_groups[row.group].cardIDs.value(row.first + place.x()));
}

QVariantList SearchResultsModel::cardsOf(int index) const
{
    const Row& row = m_rows[index];
    QVariantList cards;
    const QList<CardCellFields> cells = cellsOfRow(index);
    for (int i = 0; i < cells.size(); ++i) {
        const CardCellFields& cell = cells[i];
        cards.append(QVariantMap{{QStringLiteral("cardID"), uuidText(cell.id)},
                                 {QStringLiteral("indexInGroup"), row.first + i},
                                 {QStringLiteral("title"), cell.title},
                                 {QStringLiteral("preview"), cell.preview}});
    }
    return cards;
}

void SearchResultsModel::wantCells(int row, const QList<QUuid>& ids) const
{
    // True for an empty list, so a header asks for nothing. Cards that a read did not find are
    // held as blank cells and are not asked for again.
    const bool held =
        std::all_of(ids.begin(), ids.end(), [&](const QUuid& id) { return m_cells.contains(id); });
    if (held || !m_environment)
        return;
    const ModelConfiguration& configuration = m_environment->context().configuration();
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty()) {
        // No other connection reaches a store kept in memory: it is read through the window's.
        if (const auto cells = readCells(m_environment->context(), ids))
            keepCells(ids, *cells, row, row);
        return;
    }
    // The row is noted rather than its ids, which readWantedCells looks up when it runs, so a
    // layout changed in between is respected.
    m_wantedRows.append(row);
    if (m_cellsAsked)
        return;
    // Further rows only join the list until the queued call has run and cleared the flag.
    m_cellsAsked = true;
    // Once the view has asked for all the rows it lays out now, so that one read serves them.
    QMetaObject::invokeMethod(const_cast<SearchResultsModel*>(this),
                              &SearchResultsModel::readWantedCells, Qt::QueuedConnection);
}

void SearchResultsModel::readWantedCells()
{
    m_cellsAsked = false;
    QList<int> wanted = std::exchange(m_wantedRows, {});
    std::sort(wanted.begin(), wanted.end());
    QList<QUuid> ids;
    QList<CardPlace> places;
    QSet<QUuid> asked;
    // Takes the cards of a row that are neither held, nor on their way, nor already in this read,
    // and notes each one's place in its group, which outlasts a new column count.
    const auto ask = [&](int row) {
        const QList<QUuid> shown = idsOfRow(row);
        for (int i = 0; i < shown.size(); ++i) {
            const QUuid& id = shown[i];
            if (!m_cells.contains(id) && !m_cellsReading.contains(id) && !asked.contains(id)) {
                asked.insert(id);
                ids.append(id);
                places.append({m_rows[row].group, m_rows[row].first + i});
            }
        }
    };
    for (int row : std::as_const(wanted))
        ask(row);
    // Nothing more when all the view asked for is held or on its way.
    if (ids.isEmpty() || !m_environment)
        return;
    // Cards already held count towards the limit as well. With full rows of 5 cards, 9 rows come
    // to 45 and a tenth is still taken.
    int ahead = 0;
    for (int row = wanted.last() + 1; row < m_rows.size() && ahead < cellsReadAhead; ++row) {
        ahead += cardsInRow(row);
        ask(row);
    }
    // Marked before the read starts, so that rows asked for while it runs do not read the same
    // cards again.
    m_cellsReading.unite(asked);
    readCellsInBackground(ids, places, m_cellsGeneration);
}

QCoro::Task<> SearchResultsModel::readCellsInBackground(QList<QUuid> ids, QList<CardPlace> places,
                                                        quint64 generation)
{
    // The model may be destroyed while the read is awaited. The worker therefore gets copies of
    // the configuration and the ids and does not touch the model, and this guard is checked before
    // any member is used again.
    QPointer<SearchResultsModel> self(this);
    auto reading = QtConcurrent::run(
        [configuration = m_environment->context().configuration(),
         ids]() -> std::optional<QList<CardCellFields>> {
            auto reader = ClipStore::threadReadingContext(configuration);
            if (!reader) {
                qCWarning(log::store) << "search result cells not read:" << reader.error().message;
                return std::nullopt;
            }
            return readCells(**reader, ids);
        });
    // An overtaken read leaves m_cellsReading alone: forgetCells has emptied it already, and an id
    // in it now belongs to a newer read.
    const std::optional<QList<CardCellFields>> cells = co_await reading;
    // Results replaced or changed meanwhile have asked again for what they show.
    if (!self || generation != m_cellsGeneration)
        co_return;
    for (const QUuid& id : std::as_const(ids))
        m_cellsReading.remove(id);
    // A failed read leaves the cells empty; the view asks again when it shows them anew.
    if (!cells)
        co_return;
    // The groups are those the read was asked for (new ones would have dropped it), but
    // their rows may have been laid out anew since.
    QList<int> rows;
    for (const CardPlace& place : std::as_const(places)) {
        if (const int row = rowOf(place); row >= 0)
            rows.append(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // With no row left to show the cards, both bounds are -1 and keepCells has no surroundings to
    // spare.
    keepCells(ids, *cells, rows.value(0, -1), rows.isEmpty() ? -1 : rows.last());
    // Neighbouring rows share one signal: rows 4, 5, 6 and 9 are announced as 4 to 6 and then 9.
    for (qsizetype from = 0; from < rows.size();) {
        qsizetype to = from;
        while (to + 1 < rows.size() && rows[to + 1] == rows[to] + 1)
            ++to;
        emit dataChanged(index(rows[from]), index(rows[to]), {CardsRole});
        from = to + 1;
    }
}

int SearchResultsModel::rowOf(CardPlace place) const
{
    const auto [group, at] = place;
    if (group < 0 || group >= m_groups.size() || at < 0 || at >= m_groups[group].cardIDs.size())
        return -1;
    // The rows are laid out in order of group and, within one, of first card; a group's
    // header comes before its first row of cards.
    const Row wanted{group, at - at % m_columns, 1};
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), wanted,
                                        [](const Row& a, const Row& b) {
                                            return std::tuple(a.group, a.count > 0, a.first) <
                                                   std::tuple(b.group, b.count > 0, b.first);
                                        });
    // The search yields the first row not before the wanted one, which need not hold the card, for
    // instance while the rows still follow an earlier column count.
    if (found == m_rows.end() || found->group != group || found->count == 0 ||
        at < found->first || at >= found->first + found->count)
        return -1;
    return int(found - m_rows.begin());
}

// Called with the window's context or, on a worker thread, with a reading one, so it uses no
// member of the model. Nothing is returned when the fetch fails; an empty list means that none of
// the cards exist.
std::optional<QList<CardCellFields>> SearchResultsModel::readCells(ModelContext& context,
                                                                   const QList<QUuid>& ids)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(ids);
    descriptor.fetchOnly(CardKey::id, CardKey::title, CardKey::previewText, CardKey::typeRawValue,
                         CardKey::canonicalUTI, CardKey::blobID);
    const auto cards = context.fetch(descriptor);
    if (!cards) {
        qCWarning(log::store) << "search result cells not read:" << cards.error().message;
        return std::nullopt;
    }
    QList<CardCellFields> cells;
    cells.reserve(cards->size());
    for (const auto& card : *cards)
        cells.append(CardCellFields{
            card->id(), card->title(), card->previewText(),
            clipTypeFromRawValue(card->typeRawValue()).value_or(ClipType::other),
            card->canonicalUTI(), card->blobID()});
    return cells;
}

void SearchResultsModel::keepCells(const QList<QUuid>& ids, const QList<CardCellFields>& cells,
                                   int firstRow, int lastRow) const
{
    // With 50 new ids and 5 columns the margin is (2000 - 50) / 4 / 5 = 97 rows on either side.
    // Everything outside that stretch is dropped and read again when shown.
    if (m_cells.size() + ids.size() > cachedCells) {
        // The cells of the rows around those being filled stay, so that the rows the view
        // shows keep what they show.
        const int margin = (cachedCells - int(ids.size())) / 4 / m_columns;
        QHash<QUuid, CardCellFields> kept;
        if (firstRow >= 0) {
            for (int row = std::max(0, firstRow - margin);
                 row <= std::min(int(m_rows.size()) - 1, lastRow + margin); ++row) {
                for (const QUuid& id : idsOfRow(row)) {
                    if (const auto held = m_cells.constFind(id); held != m_cells.constEnd())
                        kept.insert(id, *held);
                }
            }
        }
        m_cells = std::move(kept);
    }
    // Each id gets a blank cell first, which the cells found then replace. A card that is gone
    // stays blank instead of being asked for again and again, and its former text is removed too.
    for (const QUuid& id : ids) {
        CardCellFields gone;
        gone.id = id;
        m_cells.insert(id, gone);
        m_formerCells.remove(id);
    }
    for (const CardCellFields& cell : cells)
        m_cells.insert(cell.id, cell);
}

void SearchResultsModel::forgetCells()
{
    // The cells shown keep their values until their new ones are in, rather than blinking
    // empty after every save.
    if (m_formerCells.size() + m_cells.size() > cachedCells)
        m_formerCells.clear();
    // Where a card is in both, the newer cell replaces the former one.
    m_formerCells.insert(m_cells);
    m_cells.clear();
    // Reads under way will be dropped for their old generation, so their ids must be free to be
    // asked for again.
    m_cellsReading.clear();
    ++m_cellsGeneration;
}

} // namespace pinora
