/*
 * Feeds a view the cards of one scope, page by page, and keeps them in step with the store. m_keys
 * holds the order and identity of the rows read so far and gives the row count, while m_rows is a
 * bounded cache of their displayed values, refilled when data() misses one. Stores on disk are
 * read on worker threads and the results applied on the model's thread; other stores are read
 * directly. Saves are placed card by card where possible and otherwise lead to a new read, merged
 * in by becomeList(). Revision and load numbers mark results that have become outdated.
 */
#include "CardListModel.h"

#include "ClipStore.h"
#include "LibraryChanges.h"
#include "Log.h"
#include "ModelContext.h"
#include "SaveNotifications.h"
#include "UuidText.h"

#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace pinora {

namespace {

// Limits a fetch to the properties that keyOf(), rowOf() and isMember() use. A property that one
// of them starts to read belongs in this list too.
void fetchDisplayed(FetchDescriptor<ClipCard>& descriptor)
{
    descriptor.fetchOnly(CardKey::id, CardKey::title, CardKey::previewText, CardKey::typeRawValue,
                         CardKey::canonicalUTI, CardKey::blobID, CardKey::byteSize,
                         CardKey::createdAt, CardKey::lastUsedAt, CardKey::sortKey,
                         CardKey::folderID, CardKey::deletedAt);
}

// Settles ties between equal sort keys or dates. Digits come before the letters A to F in ASCII,
// so 9F stands before A0 both as a byte and as text.
bool idBefore(const QUuid& a, const QUuid& b)
{
    // The bytes of an id order like its upper-case text, which is what the store sorts.
    return a.toRfc4122() < b.toRfc4122();
}

} // namespace

CardListModel::CardListModel(ModelContext& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context)
{
    connect(&SaveNotifications::instance(), &SaveNotifications::didSave, this,
            &CardListModel::applySave);
    connect(&SaveNotifications::instance(), &SaveNotifications::didSaveApart, this,
            &CardListModel::applySavedApart);
    // Another process changed the library: read what changed where the window does not wait.
    connect(&LibraryChanges::instance(), &LibraryChanges::changed, this, &CardListModel::refresh);
    m_foreignRefresh.setSingleShot(true);
    connect(&m_foreignRefresh, &QTimer::timeout, this, [this] {
        // The interval is counted from this refresh, so the next save from elsewhere waits its
        // turn again.
        m_lastForeignRefresh.start();
        refresh();
    });
}

void CardListModel::setScope(const CardScope& scope)
{
    // A scope still being read is moot now; the saves it held back are followed here.
    const bool missedSaves = m_loadingScope && m_changedWhileLoading;
    const bool wasLoading = m_loadingScope.has_value();
    // A background load still running carries the older number and gives up when it sees the
    // difference.
    ++m_loads;
    // Cleared before the refresh below, which would otherwise only note the change and return.
    m_loadingScope.reset();
    if (wasLoading)
        emit loadingChanged();
    if (m_scope == scope) {
        if (missedSaves)
            refresh();
        return;
    }
    showFirstPage(scope, readFirstPage(m_context, scope));
}

void CardListModel::loadScope(const CardScope& scope)
{
    // While a load runs, the request is compared with the scope being loaded, not with the one
    // shown. With A shown and B loading, asking for B does nothing, but asking for A starts a load
    // that takes the place of B's.
    if (m_loadingScope ? *m_loadingScope == scope : m_scope == scope)
        return;
    if (!readsInBackground()) {
        setScope(scope);
        emit loaded();
        return;
    }
    const bool wasLoading = m_loadingScope.has_value();
    m_loadingScope = scope;
    m_changedWhileLoading = false;
    // The new number makes an earlier load stop at its next check, so only the latest request gets
    // to show its page.
    readInBackground(scope, ++m_loads);
    if (!wasLoading)
        emit loadingChanged();
}

QCoro::Task<> CardListModel::readInBackground(CardScope scope, quint64 load)
{
    // The coroutine can outlive the model; the pointer is tested after the wait, before any member
    // is read.
    QPointer<CardListModel> self(this);
    std::optional<FirstPage> page;
    // A save made while the page was read may be missing from it: the page is read once
    // more before it is shown, and after that what it missed is read in the background.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_changedWhileLoading = false;
        // The worker gets copies of the configuration and scope and opens its own context, so it
        // touches neither the model nor the model's context.
        auto reading = QtConcurrent::run(
            [configuration = m_context.configuration(), scope]() -> std::optional<FirstPage> {
                auto reader = ClipStore::threadReadingContext(configuration);
                if (!reader) {
                    qCWarning(log::store) << "card list not read:" << reader.error().message;
                    return std::nullopt;
                }
                return readFirstPage(**reader, scope);
            });
        page = co_await reading;
        if (!self || m_loads != load)
            co_return;
        if (!page || !m_changedWhileLoading)
            break;
    }
    // The load has to count as over before refresh() is called below, as that call only sets a
    // flag while a scope is loading.
    m_loadingScope.reset();
    // A store this process cannot open a second time is still read through its own context.
    showFirstPage(scope, page ? std::move(*page) : readFirstPage(m_context, scope));
    if (m_changedWhileLoading)
        refresh();
    emit loadingChanged();
    emit loaded();
}

CardListModel::FirstPage CardListModel::readFirstPage(ModelContext& context, const CardScope& scope)
{
    const bool recents =
        scope.kind() == CardScope::Kind::smart && scope.smartFolder() == SmartFolder::recents;
    // Recents are merged from two queries and have no single key to continue after, so they are
    // read whole; the 0 passed as the limit is not used for them.
    auto read = recents ? readScopeIn(context, scope, 0)
                        : readPageIn(context, scope, std::nullopt, pageSize);
    if (!read)
        qCWarning(log::store) << "card list not read:" << read.error().message;
    const auto cards = read ? *read : QList<std::shared_ptr<ClipCard>>();
    FirstPage page;
    // A short page is the last one. A scope holding exactly pageSize cards is not yet known to be
    // complete here; the following read comes back empty and settles it.
    page.complete = recents || cards.size() < pageSize;
    page.keys.reserve(cards.size());
    page.rows.reserve(cards.size());
    for (const auto& card : cards) {
        page.keys.append(keyOf(*card));
        page.rows.append({card->persistentModelID().row, rowOf(*card)});
    }
    return page;
}

void CardListModel::showFirstPage(const CardScope& scope, FirstPage page)
{
    beginResetModel();
    // Reads begun for the previous rows now carry an old revision and will not be applied as they
    // are.
    ++m_revision;
    // A view may ask for more rows while it handles the reset; fetchMore() returns at once while
    // this is set.
    m_fetching = true;
    m_scope = scope;
    m_keys = std::move(page.keys);
    m_rows.clear();
    for (auto& [pk, row] : page.rows) {
        // A full cache is emptied rather than trimmed. When a scope has more rows than it holds,
        // those read last remain and data() fetches the others again when they are shown.
        if (m_rows.size() >= cachedRows)
            m_rows.clear();
        m_rows.insert(pk, std::move(row));
    }
    m_complete = page.complete;
    endResetModel();
    m_fetching = false;
}

int CardListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant CardListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_keys.size())
        return {};
    const qint64 pk = m_keys[index.row()].pk;
    const bool background = readsInBackground();
    // The next page is read before the view gets to the end of those read.
    if (background && !m_complete && !m_pageReading && !m_nextPageAsked &&
        index.row() + pageSize / 2 >= m_keys.size()) {
        // data() runs while the view lays itself out, when rows must not be inserted, so the read
        // is queued. The flag keeps the many calls of one layout to a single request. Were
        // pageSize 100 with 100 keys read, row 50 would be the first to ask.
        m_nextPageAsked = true;
        QMetaObject::invokeMethod(const_cast<CardListModel*>(this), &CardListModel::readNextPage,
                                  Qt::QueuedConnection);
    }
    if (!m_rows.contains(pk)) {
        if (!background) {
            loadRowsAround(index.row());
        } else {
            // The cell stays empty for now; dataChanged after the read makes the view ask again.
            wantRow(index.row());
            return {};
        }
    }
    // Looked up again after the direct read, which may have failed or found the card gone; the
    // value is then empty.
    const auto it = m_rows.constFind(pk);
    if (it == m_rows.constEnd())
        return {};
    const Row& row = *it;
    switch (role) {
    case IdRole:
        return uuidText(row.id);
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case PreviewRole:
        return row.preview;
    case TypeRole:
        return row.type;
    case CanonicalUTIRole:
        return row.canonicalUTI;
    case BlobIDRole:
        return row.blobID ? QVariant(*row.blobID) : QVariant();
    case ByteSizeRole:
        return row.byteSize;
    case CreatedAtRole:
        return row.createdAt;
    case LastUsedAtRole:
        return row.lastUsedAt ? QVariant(*row.lastUsedAt) : QVariant();
    }
    return {};
}

QHash<int, QByteArray> CardListModel::roleNames() const
{
    return {{IdRole, "cardID"},
            {TitleRole, "title"},
            {PreviewRole, "preview"},
            {TypeRole, "type"},
            {CanonicalUTIRole, "canonicalUTI"},
            {BlobIDRole, "blobID"},
            {ByteSizeRole, "byteSize"},
            {CreatedAtRole, "createdAt"},
            {LastUsedAtRole, "lastUsedAt"}};
}

bool CardListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_scope && !m_complete;
}

void CardListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent) || m_fetching)
        return;
    if (readsInBackground()) {
        readNextPage();
        return;
    }
    const std::optional<Key> last =
        m_keys.isEmpty() ? std::nullopt : std::optional<Key>(m_keys.last());
    const auto cards = readPage(last, pageSize);
    // Set before the empty page returns, so that an empty page also ends the list and the view
    // stops asking.
    m_complete = cards.size() < pageSize;
    if (cards.isEmpty())
        return;
    // Keeps a view that reacts to the insertion from starting another fetch in the middle of this
    // one.
    m_fetching = true;
    beginInsertRows({}, int(m_keys.size()), int(m_keys.size() + cards.size() - 1));
    for (const auto& card : cards) {
        m_keys.append(keyOf(*card));
        remember(*card);
    }
    endInsertRows();
    m_fetching = false;
}

QUuid CardListModel::idAt(int row) const
{
    return row >= 0 && row < m_keys.size() ? m_keys[row].id : QUuid();
}

// ---- order and membership -----------------------------------------------------------------

bool CardListModel::before(const Key& a, const Key& b) const
{
    // This has to agree with the order of the scope's query: applyCard() does a binary search with
    // it among keys the store has sorted. Recents do not come through here; placeRecent() sorts
    // them by its own rule.
    if (m_scope->kind() == CardScope::Kind::folder) {
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return idBefore(a.id, b.id);
    }
    // Images: newest first.
    if (a.date != b.date)
        return a.date > b.date;
    return idBefore(a.id, b.id);
}

bool CardListModel::isMember(const ClipCard& card) const
{
    if (card.deletedAt())
        return false;
    if (m_scope->kind() == CardScope::Kind::folder)
        return card.folderID() == m_scope->folderID();
    // Any card that is not deleted may belong to the recents; how many of them are shown is
    // decided after sorting.
    return m_scope->smartFolder() == SmartFolder::recents ||
           card.typeRawValue() == rawValue(ClipType::image);
}

CardListModel::Key CardListModel::keyOf(const ClipCard& card)
{
    return {card.persistentModelID().row, card.id(), card.sortKey(), card.createdAt()};
}

CardListModel::Row CardListModel::rowOf(const ClipCard& card)
{
    return {card.id(),           card.title(),        card.previewText(),
            card.typeRawValue(), card.canonicalUTI(), card.blobID(),
            card.byteSize(),     card.createdAt(),    card.lastUsedAt(),
            card.folderID()};
}

// Searches the cached rows only. An empty result means that the values are not held now, not that
// the card is missing from the list.
std::optional<CardListModel::Row> CardListModel::heldRow(const QUuid& id) const
{
    for (const Row& row : std::as_const(m_rows)) {
        if (row.id == id)
            return row;
    }
    return std::nullopt;
}

// ---- reading ------------------------------------------------------------------------------

QList<std::shared_ptr<ClipCard>> CardListModel::readPage(const std::optional<Key>& after,
                                                         int limit) const
{
    auto cards = readPageIn(m_context, *m_scope, after, limit);
    if (!cards) {
        qCWarning(log::store) << "card list not read:" << cards.error().message;
        return {};
    }
    return *cards;
}

Result<QList<std::shared_ptr<ClipCard>>> CardListModel::readPageIn(ModelContext& context,
                                                                   const CardScope& scope,
                                                                   const std::optional<Key>& after,
                                                                   int limit)
{
    FetchDescriptor<ClipCard> descriptor = CardScope::queries(scope).primary;
    // After a folder key with sort key 5 and id B, the cards (5, C) and (6, A) are read, while (5,
    // A) and (5, B) are excluded. Images run from new to old, so their range goes towards earlier
    // dates, with ids still ascending among equal dates.
    if (after) {
        // Pages continue after the last key read, so rows inserted in front of it
        // meanwhile neither repeat nor shift the page. Written as a range plus an
        // exclusion, so the store walks its index from that key, not from the start.
        if (scope.kind() == CardScope::Kind::folder)
            descriptor.predicate =
                std::move(*descriptor.predicate) && CardKey::sortKey >= after->sortKey &&
                !(CardKey::sortKey == after->sortKey && CardKey::id <= after->id);
        else
            descriptor.predicate =
                std::move(*descriptor.predicate) && CardKey::createdAt <= after->date &&
                !(CardKey::createdAt == after->date && CardKey::id <= after->id);
    }
    descriptor.limit = limit;
    fetchDisplayed(descriptor);
    return context.fetch(descriptor);
}

QList<std::shared_ptr<ClipCard>> CardListModel::readScope(int limit) const
{
    auto cards = readScopeIn(m_context, *m_scope, limit);
    if (!cards) {
        qCWarning(log::store) << "card list not read:" << cards.error().message;
        return {};
    }
    return *cards;
}

Result<QList<std::shared_ptr<ClipCard>>>
CardListModel::readScopeIn(ModelContext& context, const CardScope& scope, int limit)
{
    // For recents the limit argument has no effect; both queries must succeed, because a list
    // merged from one of them would lack cards.
    if (scope.kind() == CardScope::Kind::smart && scope.smartFolder() == SmartFolder::recents) {
        auto queries = CardScope::queries(scope);
        fetchDisplayed(queries.primary);
        fetchDisplayed(queries.recentlyUsed);
        auto primary = context.fetch(queries.primary);
        if (!primary)
            return primary.error();
        auto recentlyUsed = context.fetch(queries.recentlyUsed);
        if (!recentlyUsed)
            return recentlyUsed.error();
        return CardScope::smartOrdered(SmartFolder::recents, *primary, *recentlyUsed);
    }
    return readPageIn(context, scope, std::nullopt, limit);
}

QList<CardListModel::Entry> CardListModel::entriesOf(const QList<std::shared_ptr<ClipCard>>& cards)
{
    QList<Entry> entries;
    entries.reserve(cards.size());
    for (const auto& card : cards)
        entries.append({keyOf(*card), rowOf(*card)});
    return entries;
}

void CardListModel::remember(const ClipCard& card) const
{
    remember(card.persistentModelID().row, rowOf(card));
}

void CardListModel::remember(qint64 pk, const Row& row) const
{
    if (m_rows.size() >= cachedRows)
        m_rows.clear();
    m_rows.insert(pk, row);
}

bool CardListModel::readsInBackground() const
{
    const ModelConfiguration& configuration = m_context.configuration();
    // A worker opens the store anew from its configuration, which takes a file to open; a store in
    // memory is read through the model's own context.
    return !configuration.isStoredInMemoryOnly && !configuration.url.isEmpty();
}

// The result has no promised order, and ids no longer stored are simply absent, so each row comes
// with its key for the caller to match.
QList<std::pair<qint64, CardListModel::Row>> CardListModel::readRowsIn(ModelContext& context,
                                                                       const QList<QUuid>& ids)
{
    FetchDescriptor<ClipCard> descriptor;
    descriptor.predicate = CardKey::id.in(ids);
    fetchDisplayed(descriptor);
    auto cards = context.fetch(descriptor);
    if (!cards) {
        qCWarning(log::store) << "card rows not read:" << cards.error().message;
        return {};
    }
    QList<std::pair<qint64, Row>> rows;
    rows.reserve(cards->size());
    for (const auto& card : std::as_const(*cards))
        rows.append({card->persistentModelID().row, rowOf(*card)});
    return rows;
}

void CardListModel::loadRowsAround(int row) const
{
    QList<QUuid> ids;
    // Goes forward from the missing row and skips those already cached, so one read fills up to a
    // page of gaps.
    for (int i = row; i < m_keys.size() && ids.size() < pageSize; ++i) {
        if (!m_rows.contains(m_keys[i].pk))
            ids.append(m_keys[i].id);
    }
    const auto rows = readRowsIn(m_context, ids);
    // Room is made once, before the batch goes in. Clearing during the inserts, as remember() may
    // do, could drop the very row that was asked for.
    if (m_rows.size() + rows.size() > cachedRows)
        m_rows.clear();
    for (const auto& [pk, read] : rows)
        m_rows.insert(pk, read);
}

void CardListModel::makeRoomAround(int first, int last, int incoming)
{
    if (m_rows.size() + incoming <= cachedRows)
        return;
    // The rows near those the view is at stay, so that the cells it shows keep their values.
    const int margin = (cachedRows - incoming) / 4;
    QHash<qint64, Row> kept;
    for (int row = std::max(0, first - margin);
         row <= std::min(int(m_keys.size()) - 1, last + margin); ++row) {
        const auto held = m_rows.constFind(m_keys[row].pk);
        if (held != m_rows.constEnd())
            kept.insert(held.key(), *held);
    }
    m_rows = std::move(kept);
}

void CardListModel::wantRow(int row) const
{
    m_wantedRows.append(row);
    // Set from the moment a read is queued until it has finished. Rows wanted in between only join
    // the list, and the end of that read takes them up.
    if (m_cellsReading)
        return;
    m_cellsReading = true;
    // Once the view has asked for all the rows it lays out now, so that one read serves them.
    QMetaObject::invokeMethod(const_cast<CardListModel*>(this), &CardListModel::readWantedRows,
                              Qt::QueuedConnection);
}

void CardListModel::readWantedRows()
{
    // Emptied at the start, so that rows asked for from here on count towards the next read.
    QList<int> wanted = std::exchange(m_wantedRows, {});
    std::sort(wanted.begin(), wanted.end());
    QList<QUuid> ids;
    QSet<qint64> asked;
    const auto ask = [&](int row) {
        const Key& key = m_keys[row];
        // A row is wanted once for each role the view asked about, so the same row can be listed
        // several times; it is read once.
        if (!m_rows.contains(key.pk) && !asked.contains(key.pk)) {
            asked.insert(key.pk);
            ids.append(key.id);
        }
    };
    for (int row : std::as_const(wanted)) {
        // The list may have become shorter since the row was asked for.
        if (row < m_keys.size())
            ask(row);
    }
    // The rows after those asked for come along: the view scrolls on to them next.
    const int from = wanted.isEmpty() ? 0 : wanted.first();
    for (int row = from; row < m_keys.size() && ids.size() < pageSize; ++row)
        ask(row);
    if (ids.isEmpty() || !m_scope) {
        // Without this, later calls of wantRow() would take a read to be under way and queue none.
        m_cellsReading = false;
        return;
    }
    const quint64 revision = m_revision;
    using Rows = QList<std::pair<qint64, Row>>;
    auto* watcher = new QFutureWatcher<Rows>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, revision, asked] {
        watcher->deleteLater();
        m_cellsReading = false;
        const Rows rows = watcher->result();
        int first = int(m_keys.size());
        int last = -1;
        // The rows are found again by key, since they may have moved or left while the read ran.
        for (int row = 0; row < m_keys.size(); ++row) {
            if (asked.contains(m_keys[row].pk)) {
                first = std::min(first, row);
                last = row;
            }
        }
        // What was read before a save this model followed may be older than the save: the
        // view asks again for the rows still missing.
        if (m_revision == revision) {
            makeRoomAround(first, last, int(rows.size()));
            for (const auto& [pk, row] : rows)
                m_rows.insert(pk, row);
        }
        if (last >= 0)
            emit dataChanged(index(first), index(last));
        // Rows that became wanted during the read were not queued and are started here. If the
        // signal above has already led to a queued read, the flag is set again and that read
        // serves them.
        if (!m_wantedRows.isEmpty() && !m_cellsReading) {
            m_cellsReading = true;
            readWantedRows();
        }
    });
    watcher->setFuture(
        QtConcurrent::run([configuration = m_context.configuration(), ids]() -> Rows {
            auto reader = ClipStore::threadReadingContext(configuration);
            if (!reader) {
                qCWarning(log::store) << "card rows not read:" << reader.error().message;
                return {};
            }
            return readRowsIn(**reader, ids);
        }));
}

void CardListModel::readNextPage()
{
    m_nextPageAsked = false;
    // While another scope is loading, a page for the present one would be thrown away with its
    // rows.
    if (m_pageReading || !m_scope || m_complete || m_loadingScope)
        return;
    m_pageReading = true;
    const CardScope scope = *m_scope;
    const std::optional<Key> after =
        m_keys.isEmpty() ? std::nullopt : std::optional<Key>(m_keys.last());
    const quint64 revision = m_revision;
    using Read = std::optional<QList<Entry>>;
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, scope, after, revision] {
        watcher->deleteLater();
        // Cleared first, because the repeated call below returns at once while it is set.
        m_pageReading = false;
        const Read entries = watcher->result();
        // A failed read leaves the list marked incomplete, so a later request from the view tries
        // the page again.
        if (m_scope != scope || !entries)
            return;
        // A page read after rows that have changed since may miss or repeat cards: read again.
        const bool sameEnd = m_keys.isEmpty() ? !after : after && m_keys.last().pk == after->pk;
        if (m_revision != revision || !sameEnd) {
            readNextPage();
            return;
        }
        m_complete = entries->size() < pageSize;
        if (entries->isEmpty())
            return;
        m_fetching = true;
        // Frees space near the end of the list, where the view is heading, before remember() can
        // reach the limit and empty the whole cache.
        makeRoomAround(int(m_keys.size()) - 1, int(m_keys.size()) - 1, int(entries->size()));
        beginInsertRows({}, int(m_keys.size()), int(m_keys.size() + entries->size() - 1));
        for (const Entry& entry : *entries) {
            m_keys.append(entry.key);
            // The values are cached before the insertion is announced as finished, so the view
            // finds them when it asks about the new rows.
            remember(entry.key.pk, entry.row);
        }
        endInsertRows();
        m_fetching = false;
    });
    watcher->setFuture(
        QtConcurrent::run([configuration = m_context.configuration(), scope, after]() -> Read {
            auto reader = ClipStore::threadReadingContext(configuration);
            if (!reader) {
                qCWarning(log::store) << "card list not read:" << reader.error().message;
                return std::nullopt;
            }
            auto cards = readPageIn(**reader, scope, after, pageSize);
            if (!cards) {
                qCWarning(log::store) << "card list not read:" << cards.error().message;
                return std::nullopt;
            }
            return entriesOf(*cards);
        }));
}

// Searches in turn through the keys read so far; -1 can also mean that the card lies on a page
// still to come.
int CardListModel::indexOf(qint64 pk) const
{
    for (int i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].pk == pk)
            return i;
    }
    return -1;
}

// ---- following the store ------------------------------------------------------------------

void CardListModel::applySave(ModelContext* context, const SavedChanges& changes)
{
    // The rows being read replace these; what they may have missed is read once they are in.
    if (m_loadingScope && (changes.isUnknown() || changes.touches(Entity::card))) {
        m_changedWhileLoading = true;
        return;
    }
    // A save whose changes are unknown may have touched cards, so it is treated as if it had.
    if (!m_scope || (!changes.isUnknown() && !changes.touches(Entity::card)))
        return;
    ++m_revision;
    const bool recents =
        m_scope->kind() == CardScope::Kind::smart && m_scope->smartFolder() == SmartFolder::recents;
    // A save that only deleted records (a sign-out's erase, a purge) needs no read: the rows
    // it names leave, whichever connection saved it, and the view asks for more as it needs.
    const bool deletionsOnly =
        !changes.isUnknown() && changes.inserted.isEmpty() && changes.updated.isEmpty();
    // Recents are left out because their list has a limit: when rows leave a full list, older
    // cards move up, and those must be read.
    if (deletionsOnly && !recents) {
        removeDeleted(changes.deleted);
        return;
    }
    // Cards saved through another context are not ours to read from memory.
    if (context != &m_context) {
        refreshForForeignSave();
        return;
    }
    if (changes.isUnknown()) {
        refresh();
        return;
    }
    // The cards this context saved are in memory: their rows take their places without a
    // read, unless one of them is no longer held here.
    QList<std::shared_ptr<ClipCard>> cards;
    for (const auto* list : {&changes.inserted, &changes.updated}) {
        for (const auto& id : *list) {
            if (id.entity != Entity::card)
                continue;
            auto card = m_context.registeredModel<ClipCard>(id);
            if (!card) {
                // All cards are gathered before any row changes, so falling back to a read here
                // leaves no save half applied.
                refresh();
                return;
            }
            cards.append(std::move(card));
        }
    }
    if (recents) {
        if (!placeRecentAfter(changes.deleted, cards))
            refresh();
        return;
    }
    removeDeleted(changes.deleted);
    // A soft delete arrives as an updated card, not among the deleted ones; applyCard() removes
    // its row because it is no longer a member.
    for (const auto& card : std::as_const(cards))
        applyCard(*card);
}

void CardListModel::applySavedApart(const QString& store, const SavedChanges& changes,
                                    const QList<std::shared_ptr<ModelObject>>& written)
{
    // The rows of another store (one replaced meanwhile) share numbers with these.
    if (store != m_context.configuration().url || !changes.touches(Entity::card) ||
        !takesChangesNow())
        return;
    // A read of the store begun before this is not applied over it.
    ++m_revision;
    // The written objects may be of several kinds; those that are not cards have no place in the
    // list.
    QList<std::shared_ptr<ClipCard>> cards;
    for (const auto& object : written) {
        if (auto card = std::dynamic_pointer_cast<ClipCard>(object))
            cards.append(std::move(card));
    }
    if (m_scope->kind() == CardScope::Kind::smart && m_scope->smartFolder() == SmartFolder::recents) {
        // What cannot be placed here comes with the read of the store that follows the save.
        placeRecentAfter(changes.deleted, cards);
        return;
    }
    removeDeleted(changes.deleted);
    for (const auto& card : std::as_const(cards))
        applyCard(*card);
}

bool CardListModel::placeRecentAfter(const QList<PersistentIdentifier>& deleted,
                                     const QList<std::shared_ptr<ClipCard>>& cards)
{
    // Noted before any row leaves. With a limit of 50 and 50 rows, losing one leaves 49 and the
    // answer is false, unless a card placed in the same call brings it back to 50. A list below
    // its limit has no further cards waiting behind it.
    const std::optional<int> limit = cardLimit(SmartFolder::recents);
    const bool full = limit && m_keys.size() >= *limit;
    removeDeleted(deleted);
    if (!placeRecent(cards))
        return false;
    // A full list that lost rows shows the cards after them, which only the store knows.
    return !full || m_keys.size() >= *limit;
}

bool CardListModel::placeRecent(const QList<std::shared_ptr<ClipCard>>& cards)
{
    QSet<qint64> fresh;
    for (const auto& card : cards)
        fresh.insert(card->persistentModelID().row);
    QList<Entry> entries;
    for (const Key& key : std::as_const(m_keys)) {
        // These cards were just saved, so their old entries are dropped and the new ones are added
        // below if they still belong.
        if (fresh.contains(key.pk))
            continue;
        // Sorting needs the last use, which is in the cached row and not in the key. If the row
        // has left the cache, the order cannot be worked out here and the caller is told so.
        const auto held = m_rows.constFind(key.pk);
        if (held == m_rows.constEnd())
            return false;
        entries.append({key, *held});
    }
    for (const auto& card : cards) {
        if (isMember(*card))
            entries.append({keyOf(*card), rowOf(*card)});
    }
    // As the recents order their cards: the latest of creation and last use first.
    const auto recency = [](const Row& row) {
        // A card created at 10:00 and used at 12:00 counts as 12:00; one never used counts by its
        // creation.
        return row.lastUsedAt && *row.lastUsedAt >= row.createdAt ? *row.lastUsedAt
                                                                  : row.createdAt;
    };
    std::sort(entries.begin(), entries.end(), [&recency](const Entry& a, const Entry& b) {
        const QDateTime dateA = recency(a.row);
        const QDateTime dateB = recency(b.row);
        if (dateA != dateB)
            return dateA > dateB;
        return idBefore(a.row.id, b.row.id);
    });
    // Cut only after sorting, so that the cards falling off the end are the least recent ones.
    if (const std::optional<int> limit = cardLimit(SmartFolder::recents);
        limit && entries.size() > *limit)
        entries.resize(*limit);
    becomeList(entries);
    return true;
}

void CardListModel::applyCard(const ClipCard& card)
{
    const qint64 pk = card.persistentModelID().row;
    const int row = indexOf(pk);
    const bool member = isMember(card);
    if (!member) {
        if (row >= 0)
            removeAt(row);
        return;
    }
    const Key key = keyOf(card);
    const auto placeOf = [&](const QList<Key>& keys) {
        return int(std::lower_bound(keys.begin(), keys.end(), key,
                                    [this](const Key& a, const Key& b) { return before(a, b); }) -
                   keys.begin());
    };
    if (row < 0) {
        const int place = placeOf(m_keys);
        // Past the rows read so far: it comes with its page.
        if (place == m_keys.size() && !m_complete)
            return;
        beginInsertRows({}, place, place);
        m_keys.insert(place, key);
        remember(card);
        endInsertRows();
        return;
    }
    // The place is sought among the other cards: with the old key still in the list, the keys
    // might not be in order and the binary search could go wrong.
    QList<Key> others = m_keys;
    others.removeAt(row);
    const int place = placeOf(others);
    // At the end of an incomplete list, unread cards may belong in front of this one. It leaves
    // for now and comes back with the page it falls on.
    if (place == others.size() && !m_complete) {
        removeAt(row);
        return;
    }
    remember(card);
    if (place != row) {
        // Qt counts the destination with the moving row still in place. Moving row 2 to final
        // place 4 therefore passes 5, while moving row 4 up to place 2 passes 2.
        beginMoveRows({}, row, row, {}, place > row ? place + 1 : place);
        m_keys = std::move(others);
        m_keys.insert(place, key);
        endMoveRows();
    } else {
        m_keys[row] = key;
    }
    // Sent after a move as well, since the save may have changed the displayed values along with
    // the position.
    emit dataChanged(index(place), index(place));
}

void CardListModel::removeDeleted(const QList<PersistentIdentifier>& deleted)
{
    QSet<qint64> gone;
    for (const PersistentIdentifier& id : deleted) {
        // Only row numbers are compared below, so identifiers of other entities must be kept out
        // here.
        if (id.entity == Entity::card)
            gone.insert(id.row);
    }
    // Each run of neighbouring rows leaves in one step, from the end so the rows before keep
    // their places.
    for (int last = int(m_keys.size()) - 1; last >= 0; --last) {
        if (!gone.contains(m_keys[last].pk))
            continue;
        // If rows 1, 2 and 4 are gone, row 4 leaves first and then 1 and 2 together.
        int first = last;
        while (first > 0 && gone.contains(m_keys[first - 1].pk))
            --first;
        beginRemoveRows({}, first, last);
        for (int row = first; row <= last; ++row)
            m_rows.remove(m_keys[row].pk);
        m_keys.remove(first, last - first + 1);
        endRemoveRows();
        // The loop goes on with the row in front of the run just removed.
        last = first;
    }
}

void CardListModel::removeAt(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.remove(m_keys[row].pk);
    m_keys.removeAt(row);
    endRemoveRows();
}

void CardListModel::refreshForForeignSave()
{
    // The refresh already waiting will read this save too.
    if (m_foreignRefresh.isActive())
        return;
    // Before the first refresh the full interval counts as passed, so that one runs at once.
    const qint64 since =
        m_lastForeignRefresh.isValid() ? m_lastForeignRefresh.elapsed() : foreignRefreshIntervalMs;
    if (since >= foreignRefreshIntervalMs) {
        m_lastForeignRefresh.start();
        refresh();
        return;
    }
    // Waits only for the rest of the interval: were it 1000 ms with 300 gone by, the refresh would
    // come in 700.
    m_foreignRefresh.start(int(foreignRefreshIntervalMs - since));
}

void CardListModel::refresh()
{
    if (m_loadingScope) {
        m_changedWhileLoading = true;
        return;
    }
    const ModelConfiguration configuration = m_context.configuration();
    if (!m_scope || !readsInBackground()) {
        refreshNow();
        return;
    }
    if (m_reading) {
        // However many requests arrive during a read, they lead to one more read after it.
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_readAgain = false;
    const CardScope scope = *m_scope;
    // Asks for at least as many rows as are listed now, so that a refresh does not cut back a list
    // the view has already scrolled through.
    const int limit = std::max<int>(int(m_keys.size()), pageSize);
    const quint64 revision = m_revision;
    using Read = std::optional<QList<Entry>>;
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, scope, limit, revision] {
        watcher->deleteLater();
        // Cleared before refresh() may be called again below, which would otherwise only set
        // m_readAgain and start nothing.
        m_reading = false;
        const Read entries = watcher->result();
        if (m_scope != scope)
            return;
        // A save followed here meanwhile may be missing from what was read: read again.
        if (m_revision != revision || m_readAgain) {
            refresh();
            return;
        }
        // A failed read leaves the rows as they were rather than emptying the list.
        if (!entries)
            return;
        const bool recents =
            scope.kind() == CardScope::Kind::smart && scope.smartFolder() == SmartFolder::recents;
        // Fewer rows than asked for means that the end of the scope was reached. Recents are read
        // whole from the start and need no such test.
        if (!recents && entries->size() < limit)
            m_complete = true;
        becomeList(*entries);
    });
    // A connection of its own for the read, closed after it: one kept open in the background
    // would hold on to a store file that was replaced meanwhile.
    watcher->setFuture(QtConcurrent::run([configuration, scope, limit]() -> Read {
        auto reader = ClipStore::makeReadingContext(configuration);
        if (!reader) {
            qCWarning(log::store) << "card list not read:" << reader.error().message;
            return std::nullopt;
        }
        auto cards = readScopeIn(**reader, scope, limit);
        if (!cards) {
            qCWarning(log::store) << "card list not read:" << cards.error().message;
            return std::nullopt;
        }
        return entriesOf(*cards);
    }));
}

bool CardListModel::takesChangesNow()
{
    // The rows being read replace these; what they may have missed is read once they are in.
    if (m_loadingScope) {
        m_changedWhileLoading = true;
        return false;
    }
    return m_scope.has_value();
}

// The direct counterpart of the background read, used when the store cannot be opened on a worker;
// the rows are replaced before it returns.
void CardListModel::refreshNow()
{
    if (!takesChangesNow())
        return;
    ++m_revision;
    const int limit = std::max<int>(int(m_keys.size()), pageSize);
    const auto cards = readScope(limit);
    const bool recents =
        m_scope->kind() == CardScope::Kind::smart && m_scope->smartFolder() == SmartFolder::recents;
    if (!recents && cards.size() < limit)
        m_complete = true;
    becomeList(entriesOf(cards));
}

// Turns the present rows into the given ones by removals, moves and inserts instead of a reset, so
// the view keeps its cells and position. Going from A B C to C A D, B leaves, C moves to the
// front, A already fits and D is inserted.
void CardListModel::becomeList(const QList<Entry>& entries)
{
    QSet<qint64> wanted;
    for (const Entry& entry : entries)
        wanted.insert(entry.key.pk);
    // Runs from the end, so a removal does not shift the rows still to be checked. What remains is
    // also in the new list, which is why the loop below needs no further removals.
    for (int i = int(m_keys.size()) - 1; i >= 0; --i) {
        if (!wanted.contains(m_keys[i].pk))
            removeAt(i);
    }
    // Before each step the rows in front of i are already final, so a card that is still listed
    // can only be at i or after it.
    for (int i = 0; i < entries.size(); ++i) {
        const Key& key = entries[i].key;
        const qint64 pk = key.pk;
        if (i < m_keys.size() && m_keys[i].pk == pk) {
            m_keys[i] = key;
        } else if (const int from = indexOf(pk); from > i) {
            // The row only ever moves up here, so i is the right destination without the
            // adjustment a downward move needs.
            beginMoveRows({}, from, from, {}, i);
            m_keys.move(from, i);
            m_keys[i] = key;
            endMoveRows();
        } else {
            beginInsertRows({}, i, i);
            m_keys.insert(i, key);
            endInsertRows();
        }
        const Row& fresh = entries[i].row;
        const auto known = m_rows.constFind(pk);
        const bool changed =
            known != m_rows.constEnd() &&
            (known->title != fresh.title || known->preview != fresh.preview ||
             known->type != fresh.type || known->blobID != fresh.blobID ||
             known->lastUsedAt != fresh.lastUsedAt || known->canonicalUTI != fresh.canonicalUTI);
        // Stored only after the comparison, because changing the cache may invalidate `known`, and
        // before the signal, so that the view reads the new values.
        remember(pk, fresh);
        if (changed)
            emit dataChanged(index(i), index(i));
    }
}

} // namespace pinora
