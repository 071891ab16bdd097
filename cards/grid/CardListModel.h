#pragma once

#include "CardScope.h"
#include "Result.h"
#include "SavedChanges.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pinora {

class ModelContext;
class ModelObject;

// The cards of one scope for the card grid, read in windows so that a folder of 100,000
// cards costs little: the rows' order keys are read a page at a time as the view scrolls
// (canFetchMore/fetchMore), and what a cell shows is read for the rows the view asks for
// and kept for a bounded number of rows. Bodies and representations are never read.
//
// The model follows the store row by row: a save in this process inserts, moves, changes
// or removes the rows it concerns, also one made on a connection of its own apart from
// the GUI thread, whose cards are in place once the write is over; a change announced by
// another process is worked out against the store the same way. What the store must be
// read for (a change the model cannot place from memory) is read on the pool for a store on
// disk, so the GUI thread never waits on it. It never resets, except when the scope changes.
class CardListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        PreviewRole,
        TypeRole,
        CanonicalUTIRole,
        BlobIDRole,
        ByteSizeRole,
        CreatedAtRole,
        LastUsedAtRole,
    };
    Q_ENUM(Role)

    // Rows read per page of order keys, and the most rows whose cell data is kept.
    static constexpr int pageSize = 100;
    static constexpr int cachedRows = 1000;

    explicit CardListModel(ModelContext& context, QObject* parent = nullptr);

    void setScope(const CardScope& scope);
    // The same, with the scope's first page read on a thread of the pool from a store on
    // disk, so that the GUI thread does not wait on the store; the rows shown stay until it
    // has been read, and saves made meanwhile are followed once it is shown. A store in
    // memory, which only its own connection sees, is read at once as setScope reads it.
    void loadScope(const CardScope& scope);
    // A scope asked for with loadScope is still being read.
    bool isLoading() const { return m_loadingScope.has_value(); }
    // Rows past those read, or the cells of rows read, are being read on the pool.
    bool isReadingRows() const { return m_pageReading || m_cellsReading; }
    std::optional<CardScope> scope() const { return m_scope; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

    QUuid idAt(int row) const;

    // What a row shows of a card, read with the row's other values and without its body.
    struct Row {
        QUuid id;
        QString title;
        QString preview;
        QString type;
        QString canonicalUTI;
        std::optional<QString> blobID;
        qint64 byteSize = 0;
        QDateTime createdAt;
        std::optional<QDateTime> lastUsedAt;
        std::optional<QUuid> folderID;
    };
    // The row of the card with `id` when its values are held now, as they are for every
    // row the view shows: asking costs the store nothing.
    std::optional<Row> heldRow(const QUuid& id) const;
    // Rows whose cell data is held now.
    int cachedRowCount() const { return int(m_rows.size()); }

    // Brings the loaded rows in line with the store, row by row: read on a thread of the
    // pool through a reading connection for a store on disk, only the rows that changed
    // applied here, and read again when a save came meanwhile; a store in memory is read at
    // once.
    void refresh();

    // Saves of other connections (pulled pages, a push's answers, written in the background)
    // can come many times a second: the first of a burst is followed at once, the rest
    // together once this long has passed since.
    static constexpr int foreignRefreshIntervalMs = 100;

signals:
    // The scope asked for with loadScope is shown.
    void loaded();
    // isLoading() changed.
    void loadingChanged();

private:
    struct Key {
        qint64 pk = 0;
        QUuid id;
        QString sortKey;
        QDateTime date;
    };
    // A scope's first rows as read, on whichever thread read them.
    struct FirstPage {
        QList<Key> keys;
        QList<std::pair<qint64, Row>> rows;
        bool complete = true;
    };
    // A row's order key and what it shows, as values that can cross threads.
    struct Entry {
        Key key;
        Row row;
    };
    bool before(const Key& a, const Key& b) const;
    bool isMember(const ClipCard& card) const;
    static Key keyOf(const ClipCard& card);
    static Row rowOf(const ClipCard& card);
    static QList<Entry> entriesOf(const QList<std::shared_ptr<ClipCard>>& cards);
    QList<std::shared_ptr<ClipCard>> readPage(const std::optional<Key>& after, int limit) const;
    QList<std::shared_ptr<ClipCard>> readScope(int limit) const;
    static Result<QList<std::shared_ptr<ClipCard>>> readPageIn(ModelContext& context,
                                                               const CardScope& scope,
                                                               const std::optional<Key>& after,
                                                               int limit);
    static Result<QList<std::shared_ptr<ClipCard>>> readScopeIn(ModelContext& context,
                                                                const CardScope& scope, int limit);
    static FirstPage readFirstPage(ModelContext& context, const CardScope& scope);
    void showFirstPage(const CardScope& scope, FirstPage page);
    QCoro::Task<> readInBackground(CardScope scope, quint64 load);
    void remember(const ClipCard& card) const;
    void remember(qint64 pk, const Row& row) const;
    // Whether reads go to the pool: a store in memory is seen by its own connection only.
    bool readsInBackground() const;
    static QList<std::pair<qint64, Row>> readRowsIn(ModelContext& context, const QList<QUuid>& ids);
    void loadRowsAround(int row) const;
    // The cells of the rows the view asked for and of those after them, read on the pool;
    // until they come, the rows show as empty cells.
    void wantRow(int row) const;
    // Leaves room for `incoming` more rows in those held, keeping the ones near rows
    // `first` to `last`.
    void makeRoomAround(int first, int last, int incoming);
    void readWantedRows();
    // The page after the rows read, read on the pool and appended when it comes.
    void readNextPage();
    int indexOf(qint64 pk) const;

    // Whether the rows can follow a change now: not while a scope is being read (what the
    // read missed is read after it), nor before there is a scope.
    bool takesChangesNow();
    void applySave(ModelContext* context, const SavedChanges& changes);
    // A write apart from the GUI thread is over: the cards it saved take their places at
    // once, without reading the store (see SaveNotifications::didSaveApart).
    void applySavedApart(const QString& store, const SavedChanges& changes,
                         const QList<std::shared_ptr<ModelObject>>& written);
    // The recents' rows with `cards` among them, in recents order; nothing changes, and it
    // answers false, when a row's values are not held.
    bool placeRecent(const QList<std::shared_ptr<ClipCard>>& cards);
    // The same after the rows of `deleted` leave; false when the rows shown may still miss
    // cards only the store knows (a full list lost some).
    bool placeRecentAfter(const QList<PersistentIdentifier>& deleted,
                          const QList<std::shared_ptr<ClipCard>>& cards);
    // refresh() for a save of another context, at most once per foreignRefreshIntervalMs.
    void refreshForForeignSave();
    // The read of refresh() on the calling thread, for a store in memory.
    void refreshNow();
    void applyCard(const ClipCard& card);
    void removeAt(int row);
    // Removes the loaded rows of the cards among `deleted`, without reading the store.
    void removeDeleted(const QList<PersistentIdentifier>& deleted);
    // Turns the loaded rows into `entries` (in order) by removals, moves and insertions.
    void becomeList(const QList<Entry>& entries);

    ModelContext& m_context;
    std::optional<CardScope> m_scope;
    QList<Key> m_keys;
    bool m_complete = true;
    // Set while rows are being reset or appended: a view that asks for more from inside
    // those signals is answered on its next request.
    bool m_fetching = false;
    mutable QHash<qint64, Row> m_rows;
    QElapsedTimer m_lastForeignRefresh;
    QTimer m_foreignRefresh;
    // The scope being read by loadScope, the number of the last scope asked for (a later
    // one makes an earlier read's rows moot), and whether the store changed while it was read.
    std::optional<CardScope> m_loadingScope;
    quint64 m_loads = 0;
    bool m_changedWhileLoading = false;
    // Moves on with every save the model follows and every read it applies, so that a read
    // begun before one is not applied over it.
    quint64 m_revision = 0;
    bool m_reading = false;
    bool m_readAgain = false;
    // The page after the last row is being read.
    bool m_pageReading = false;
    // Rows whose cells the view asked for and are not held; a read of them is on its way.
    mutable QList<int> m_wantedRows;
    mutable bool m_cellsReading = false;
    mutable bool m_nextPageAsked = false;
};

} // namespace pinora
