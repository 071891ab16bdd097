#pragma once

#include "Result.h"

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace pinora {

class SqliteConnection;

// The search data the store keeps beside its cards, so that a search reads an index
// instead of every card's content:
// - CardSearchText: per card, its title and search text (CardSearchText::of) folded for
//   comparison (SearchFolding);
// - CardSearchGrams: a contentless FTS5 index whose terms are the distinct one-, two- and
//   three-character strings of each folded text, worked out while folding and handed
//   over as a list (tokenizer "pinora_gram_list"). A card's entry is numbered by its
//   folder's slot (CardSearchFolder) in the high bits and the card's row in the low ones,
//   so that the entries of one folder lie together and a search looks up one folder's
//   candidates at a cost in proportion to that folder;
// - CardSearchQueue: the cards whose folded text is missing or stale.
//
// Plain SQL triggers on ClipCard put a card on the queue whenever its title, content,
// type, type identifier or folder changes, when it is inserted and when it is deleted. They need
// nothing registered on the connection, so every writer of the store keeps the queue
// right, other processes and older builds included; only the connections that read or
// write the index itself need the tokenizer (prepareConnection). The queue is worked off
// in the background (indexQueued); a search treats queued cards by reading them
// directly, so its results never depend on how far the indexing has got.
namespace CardSearchData {

// Registers the tokenizer on the connection. Every connection that searches or indexes
// calls it once after opening.
Status prepareConnection(SqliteConnection& connection);

// prepareConnection for a connection that searches, which also keeps room in memory for
// the index and the heads of the texts a search reads most, so that typing on reads them
// from memory (32 MiB, within what search may cost in memory).
Status prepareSearchingConnection(SqliteConnection& connection);

// prepareConnection for the connection that indexes, which also commits without waiting
// for the disk: the search data is derived, and a commit lost to a power cut leaves its
// cards queued, since the queue changes in the same transaction.
Status prepareIndexingConnection(SqliteConnection& connection);

// Creates the search tables and triggers that are missing. When the tables are new, when
// a trigger had gone missing, or when the folding rules of `locale` differ from those
// the stored texts were folded with, every card is queued; search data laid out by
// another build is dropped first. Takes a write transaction.
Status install(SqliteConnection& connection, const QLocale& locale);

// Whether the store has its search data (a store no indexer has opened yet has none).
Result<bool> isInstalled(SqliteConnection& connection);

struct IndexedBatch {
    // Queue entries taken off: cards folded and indexed, or dropped with their record.
    int done = 0;
    // Queue entries left behind because their card changed while it was being folded.
    int changedMeanwhile = 0;
};

// Folds up to `maxCards` queued cards (fewer once `maxBytes` of their content have been
// read) and writes them to the index in one short write transaction; the folding itself
// happens outside it. An entry whose card changed meanwhile stays queued.
Result<IndexedBatch> indexQueued(SqliteConnection& connection, const QLocale& locale, int maxCards,
                                 qint64 maxBytes);

// Works the queue off batch by batch as indexQueued does, but folds the next few batches
// on the worker threads while the one before them is written, so that a build for a whole
// library keeps the writer and the folding busy at once, even past a batch of one long
// text, which folds on one thread. The batches walk the queue in card
// order and start again from the front once they reach its end, where entries left
// behind are taken up again. Used on one thread, with its connection.
class QueueIndexer {
public:
    QueueIndexer(SqliteConnection& connection, QLocale locale, int maxCards, qint64 maxBytes,
                 bool readAhead = true);
    ~QueueIndexer();
    QueueIndexer(const QueueIndexer&) = delete;
    QueueIndexer& operator=(const QueueIndexer&) = delete;

    // Writes the next batch in one short write transaction. Nothing done and nothing
    // changed meanwhile means the queue was found empty.
    Result<IndexedBatch> next();

private:
    struct Batch;
    static constexpr qint64 start = std::numeric_limits<qint64>::min();

    Result<std::shared_ptr<Batch>> read(bool fromStartWhenDone);

    SqliteConnection& m_connection;
    QLocale m_locale;
    int m_maxCards;
    qint64 m_maxBytes;
    bool m_readAhead;
    qint64 m_after = start;
    // Batches read and folding, in queue order.
    std::deque<std::shared_ptr<Batch>> m_ahead;
};

Result<qint64> queuedCount(SqliteConnection& connection);

// The cards a search can show, in the order it shows them: the live folders in display
// order (sort order, then id), and within each folder its live cards in the folder's own
// order (sort key, then id). A card without a folder, or whose folder is deleted or
// missing, has no place. A search names the cards it finds by their place here, so that
// grouping and ordering its results is a sort of numbers.
//
// One searching connection keeps one. It reads the folders again only when the store
// changed since (any commit of another connection), and the cards of a folder only once a
// search comes to that folder, from the folder's own index, never from the card records
// themselves: the first folder's results wait for that folder's cards alone.
class LiveCards {
public:
    struct Folder {
        QUuid id;
        QString name;
        // Where the index keeps the entries of this folder's cards; -1 while it has none.
        qint64 slot = -1;
        // Once its cards are read, they are the places from `first` up to `end`.
        int first = 0;
        int end = 0;
        // The id as the store keeps it, by which its cards name it.
        QString key;
    };
    struct Card {
        QUuid id;
        int folder = 0;
        qint64 row = 0;
    };

    // What the last complete search over these cards found. A query whose folded form
    // contains `folded` can only match among `rows`, as long as the store has not changed
    // since; reading the store again forgets it. For the cards it confirmed by reading
    // their texts, `windows` keeps the bytes around the first find, so that a query typed
    // on or erased back from there is often confirmed without reading again.
    struct Found {
        QString folded;
        // Ascending.
        std::vector<qint64> rows;
        QHash<qint64, QByteArray> windows;

        bool has(qint64 row) const { return std::binary_search(rows.begin(), rows.end(), row); }
    };

    // The place of the card stored in `row`, or -1 when it has none or its folder's cards
    // have not been read yet.
    int placeOf(qint64 row) const;
    const Card& at(int place) const { return m_cards[std::size_t(place)]; }
    const QList<Folder>& folders() const { return m_folders; }
    // The folder cards name by `key`, or -1 when it is not a live folder.
    int folderOf(const QString& key) const { return m_folderByKey.value(key, -1); }
    // The cards read so far.
    int size() const { return int(m_cards.size()); }
    // The folders whose cards have been read: the first ones in display order.
    int foldersRead() const { return m_foldersRead; }

    const std::optional<Found>& found() const { return m_found; }
    void setFound(std::optional<Found> found) { m_found = std::move(found); }

private:
    friend Status refreshLiveCards(SqliteConnection& connection, LiveCards& live);
    friend Status readLiveCards(SqliteConnection& connection, LiveCards& live, int throughFolder);
    std::optional<qint64> m_dataVersion;
    std::optional<Found> m_found;
    // The place of every row from 0 up, -1 for none, when the store's rows are few enough
    // for that to be small; otherwise by row.
    std::vector<int> m_placeByRow;
    QHash<qint64, int> m_placeOfRow;
    std::vector<Card> m_cards;
    QList<Folder> m_folders;
    QHash<QString, int> m_folderByKey;
    int m_foldersRead = 0;
};

// Reads the live folders again when the store changed since `live` was read; their cards
// are then read again as searches come to them.
Status refreshLiveCards(SqliteConnection& connection, LiveCards& live);

// Reads the cards of the folders up to `throughFolder` (an index into live.folders(), or
// past the last for all of them) that are not read yet, a folder at a time.
Status readLiveCards(SqliteConnection& connection, LiveCards& live, int throughFolder);

// The places in `live` of the cards whose title or search text contains `query`,
// compared folded; the query is taken as it stands (nothing trimmed), and an empty query
// matches nothing. Reads one snapshot of the store and brings `live` (the searching
// connection's own, kept between searches) up to it. When the store has not changed since
// the last search over `live` and the folded query contains that search's folded query,
// as it does while the user types on, only the cards that search found are looked at;
// texts it kept are looked at before the store's.
// `cancelled`, when given, is asked now and then; once it answers true the search stops
// and returns what it had, which is not remembered: the search before it stays the one
// the next search narrows. In ascending order, each place once.
//
// The search goes through the folders in display order, looking each one's candidates up
// on its own. With `onFolders`, it hands it the
// places (ascending) of the cards found in a run of whole folders as soon as that run is
// done, while the later folders are still to be looked at; the runs follow one another,
// and together they are the result, which is returned whole all the same. A folder is
// never split between two runs, and a run with nothing found is not handed on. A search
// cut short hands on no run it did not finish.
using FoldersFound = std::function<void(const std::vector<int>& places)>;
Result<std::vector<int>> find(SqliteConnection& connection, QStringView query,
                              const QLocale& locale, LiveCards& live,
                              const std::function<bool()>& cancelled = {},
                              const FoldersFound& onFolders = {});

// Whether the folded `query` occurs in `title` or, failing that, in the card's search
// text: the rule find() answers, for one card in memory.
bool cardMatches(const QString& foldedQuery, QStringView title, QStringView rawType,
                 QStringView content, QStringView canonicalUTI, const QLocale& locale);

} // namespace CardSearchData
} // namespace pinora
