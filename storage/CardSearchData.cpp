#include "CardSearchData.h"

#include "CardSearchText.h"
#include "Log.h"
#include "SearchFolding.h"
#include "SqliteConnection.h"

#include <QFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pinora::CardSearchData {

namespace {

// The tokenizer of the index, and the name it had when the index was worked out by
// SQLite itself: an index of that kind is dropped on the way to this one, which needs its
// tokenizer registered.
const char* const tokenizerName = "pinora_gram_list";
const char* const formerTokenizerName = "pinora_grams";

// Names how the search data is laid out; stored data laid out otherwise is built again.
const char* const layoutVersion = "4";

// A folded search text is kept as its head, short enough to sit in the record itself, and
// the rest, which starts `overlap` characters before the head ends. A query found in the
// text is then found in one of the two as long as it is at most overlap + 1 characters
// long, and a check of a long text that holds the query early never reads the rest.
constexpr int headCharacters = 1500;
constexpr int overlap = 64;

struct Split {
    QString head;
    QString rest;
};

Split split(const QString& text)
{
    // Counted in characters, as SQLite's substr() counts them.
    qsizetype units = 0;
    int characters = 0;
    qsizetype restFrom = -1;
    while (units < text.size() && characters < headCharacters) {
        if (characters == headCharacters - overlap)
            restFrom = units;
        units += QChar::isHighSurrogate(text[units].unicode()) && units + 1 < text.size() ? 2 : 1;
        ++characters;
    }
    if (units >= text.size())
        return {text, QString()};
    return {text.left(units), text.mid(restFrom)};
}

const char* const createTables = R"sql(
CREATE TABLE IF NOT EXISTS CardSearchMeta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS CardSearchQueue (card INTEGER PRIMARY KEY, stamp INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS CardSearchFolder (folder TEXT PRIMARY KEY,
  slot INTEGER NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS CardSearchText (card INTEGER PRIMARY KEY, slot INTEGER,
  title TEXT NOT NULL, head TEXT NOT NULL, rest TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS CardSearchText_loose ON CardSearchText (card) WHERE slot IS NULL;
CREATE VIRTUAL TABLE IF NOT EXISTS CardSearchGrams USING fts5(grams, content='',
  tokenize='pinora_gram_list', detail='none');
)sql";

// The stamp tells the indexer whether a card changed while it was folding it.
const char* const createTriggers = R"sql(
CREATE TRIGGER IF NOT EXISTS ClipCard_searchInsert AFTER INSERT ON ClipCard BEGIN
  INSERT OR REPLACE INTO CardSearchQueue (card, stamp) VALUES (new.pk, random());
END;
CREATE TRIGGER IF NOT EXISTS ClipCard_searchUpdate
  AFTER UPDATE OF title, typeRawValue, canonicalUTI, folderID ON ClipCard
  WHEN old.title IS NOT new.title OR old.typeRawValue IS NOT new.typeRawValue
    OR old.canonicalUTI IS NOT new.canonicalUTI OR old.folderID IS NOT new.folderID
BEGIN
  INSERT OR REPLACE INTO CardSearchQueue (card, stamp) VALUES (new.pk, random());
END;
CREATE TRIGGER IF NOT EXISTS ClipCardBody_searchUpdate
  AFTER UPDATE OF content ON ClipCardBody WHEN old.content IS NOT new.content
BEGIN
  INSERT OR REPLACE INTO CardSearchQueue (card, stamp) VALUES (new.pk, random());
END;
CREATE TRIGGER IF NOT EXISTS ClipCard_searchDelete AFTER DELETE ON ClipCard BEGIN
  INSERT OR REPLACE INTO CardSearchQueue (card, stamp) VALUES (old.pk, random());
END;
)sql";

const QStringList triggerNames{
    QStringLiteral("ClipCard_searchInsert"), QStringLiteral("ClipCard_searchUpdate"),
    QStringLiteral("ClipCardBody_searchUpdate"), QStringLiteral("ClipCard_searchDelete")};

// ---- entries ----------------------------------------------------------------------------
//
// A card's entry in the index is its folder's slot above its own row, so that one folder's
// entries make one range of the index. Slot 0 stands for no folder. A card whose row or
// slot does not fit, which SQLite's own row numbering never comes near, is kept loose: it
// has its folded text but no entry, and every search reads it. Rows get 32 bits: each
// step from one folder's range to the next costs the index a number that long in every
// list of cards it keeps, and 40 bits made building it a tenth slower.

constexpr int rowBits = 32;
constexpr qint64 rowMask = (qint64(1) << rowBits) - 1;
constexpr qint64 slotMost = (qint64(1) << (63 - rowBits)) - 1;

std::optional<qint64> entryOf(qint64 slot, qint64 card)
{
    if (card <= 0 || card > rowMask || slot < 0 || slot > slotMost)
        return std::nullopt;
    return (slot << rowBits) | card;
}

// ---- grams ------------------------------------------------------------------------------
//
// The index's terms for a card are the distinct strings of one, two and three characters
// of its folded title and of its folded search text, never across the two: the index
// keeps no positions (detail=none), so repeats would only cost time. They are worked out
// while folding, on every core, and handed to the index as one list separated by a byte
// that UTF-8 never uses, so that the tokenizer, which runs inside the one writer, only
// splits the list. A query term is taken whole; find() only ever asks for strings of one
// to three characters.

constexpr char gramSeparator = char(0xFF);

struct GramSet {
    std::vector<quint64> cells = std::vector<quint64>(1024, 0);
    std::size_t used = 0;

    // True when the key was not there yet. Keys are never 0.
    bool insert(quint64 key)
    {
        if ((used + 1) * 2 > cells.size())
            grow();
        return place(cells, key);
    }

private:
    bool place(std::vector<quint64>& table, quint64 key)
    {
        const std::size_t mask = table.size() - 1;
        std::size_t i = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (table[i] != 0) {
            if (table[i] == key)
                return false;
            i = (i + 1) & mask;
        }
        table[i] = key;
        if (&table == &cells)
            ++used;
        return true;
    }
    void grow()
    {
        std::vector<quint64> bigger(cells.size() * 2, 0);
        for (quint64 key : cells) {
            if (key != 0)
                place(bigger, key);
        }
        cells.swap(bigger);
    }
};

// The scalar of the UTF-8 sequence at `p` and its length, never past `end`.
char32_t decodeUtf8(const unsigned char* p, const unsigned char* end, int& length)
{
    char32_t c = *p;
    length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    length = int(std::min<std::ptrdiff_t>(length, end - p));
    if (length > 1)
        c &= (0x7F >> length);
    for (int i = 1; i < length; ++i)
        c = (c << 6) | (p[i] & 0x3F);
    return c;
}

// The distinct grams of some texts, as the list the tokenizer splits.
class GramList {
public:
    void add(const QByteArray& utf8)
    {
        const auto* begin = reinterpret_cast<const unsigned char*>(utf8.constData());
        const auto* end = begin + utf8.size();
        char32_t scalars[3];
        int lengths[3];
        int ahead = 0;
        const unsigned char* next = begin;
        for (const unsigned char* at = begin; at < end;) {
            while (ahead < 3 && next < end) {
                scalars[ahead] = decodeUtf8(next, end, lengths[ahead]);
                next += lengths[ahead];
                ++ahead;
            }
            quint64 key = 0;
            int bytes = 0;
            for (int n = 0; n < ahead; ++n) {
                key |= quint64(scalars[n] + 1) << (42 - 21 * n);
                bytes += lengths[n];
                if (m_seen.insert(key)) {
                    m_list.append(reinterpret_cast<const char*>(at), bytes);
                    m_list.append(gramSeparator);
                }
            }
            at += lengths[0];
            scalars[0] = scalars[1], scalars[1] = scalars[2];
            lengths[0] = lengths[1], lengths[1] = lengths[2];
            --ahead;
        }
    }

    QByteArray take() { return std::move(m_list); }

private:
    GramSet m_seen;
    QByteArray m_list;
};

QByteArray gramsOf(const QByteArray& title, const QByteArray& head, const QByteArray& rest)
{
    GramList grams;
    grams.add(title);
    // The rest overlaps the head by more than two characters, so every gram of the whole
    // text lies in one of the two.
    grams.add(head);
    grams.add(rest);
    return grams.take();
}

// The text in `column` as the store keeps it, in UTF-8: turning it into a QString is left
// to the folding threads.
QByteArray utf8At(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return QByteArray(text, sqlite3_column_bytes(statement, column));
}

int gramCreate(void*, const char**, int, Fts5Tokenizer** out)
{
    static char instance;
    *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
    return SQLITE_OK;
}

void gramDelete(Fts5Tokenizer*) {}

int gramTokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int bytes,
                 int (*token)(void*, int, const char*, int, int, int))
{
    if (bytes <= 0)
        return SQLITE_OK;
    if (flags & FTS5_TOKENIZE_QUERY)
        return token(context, 0, text, bytes, 0, bytes);
    const char* end = text + bytes;
    for (const char* from = text; from < end;) {
        const auto* found = static_cast<const char*>(memchr(from, gramSeparator, end - from));
        const char* to = found ? found : end;
        if (to > from) {
            if (int rc = token(context, 0, from, int(to - from), int(from - text), int(to - text));
                rc != SQLITE_OK)
                return rc;
        }
        from = to + 1;
    }
    return SQLITE_OK;
}

// Whether the second text occurs in the first, byte for byte: a substring of valid UTF-8
// is a substring of its characters. Faster than instr() on long texts.
void containsFunction(sqlite3_context* context, int, sqlite3_value** values)
{
    const void* haystack = sqlite3_value_blob(values[0]);
    const int haystackBytes = sqlite3_value_bytes(values[0]);
    const void* needle = sqlite3_value_blob(values[1]);
    const int needleBytes = sqlite3_value_bytes(values[1]);
    const bool found =
        haystack && needle && needleBytes > 0 &&
        memmem(haystack, std::size_t(haystackBytes), needle, std::size_t(needleBytes)) != nullptr;
    sqlite3_result_int(context, found ? 1 : 0);
}

fts5_api* fts5Of(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return api;
}

// ---- statements -------------------------------------------------------------------------

template <typename OnRow>
Status run(SqliteConnection& connection, sqlite3_stmt* statement,
           const std::vector<SqlValue>& params, OnRow&& onRow)
{
    SqliteQuery query(connection, statement);
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (auto status = query.bind(int(i) + 1, params[i]); !status)
            return status;
    }
    for (;;) {
        auto row = query.next();
        if (!row)
            return row.error();
        if (!*row || !onRow(query))
            return {};
    }
}

template <typename OnRow>
Status run(SqliteConnection& connection, const QString& sql, const std::vector<SqlValue>& params,
           OnRow&& onRow)
{
    auto statement = connection.prepare(sql);
    if (!statement)
        return statement.error();
    return run(connection, *statement, params, std::forward<OnRow>(onRow));
}

Status execute(SqliteConnection& connection, const QString& sql,
               const std::vector<SqlValue>& params = {})
{
    return run(connection, sql, params, [](const SqliteQuery&) { return true; });
}

QString textAt(const SqliteQuery& query, int column)
{
    SqlValue value = query.column(column);
    if (auto* text = std::get_if<QString>(&value))
        return std::move(*text);
    return {};
}

std::optional<QUuid> uuidAt(const SqliteQuery& query, int column)
{
    const QString text = textAt(query, column);
    if (text.isEmpty())
        return std::nullopt;
    return QUuid::fromString(text);
}

// Runs `body` inside a transaction opened with `begin`; commits when it succeeds.
template <typename Body>
Status inTransaction(SqliteConnection& connection, const char* begin, Body&& body)
{
    if (auto status = connection.exec(QLatin1String(begin)); !status)
        return status;
    Status status = body();
    if (status)
        status = connection.exec(QStringLiteral("COMMIT"));
    if (!status)
        connection.exec(QStringLiteral("ROLLBACK"));
    return status;
}

Result<bool> hasTable(SqliteConnection& connection, const QString& name)
{
    bool found = false;
    auto status = run(
        connection, QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?"),
        {name}, [&](const SqliteQuery&) {
            found = true;
            return false;
        });
    if (!status)
        return status.error();
    return found;
}

Status queueEveryCard(SqliteConnection& connection)
{
    return execute(
        connection,
        QStringLiteral(
            "INSERT OR REPLACE INTO CardSearchQueue (card, stamp) "
            "SELECT pk, random() FROM ClipCard UNION SELECT card, random() FROM CardSearchText"));
}

// The MATCH expression for a folded query: the query itself when it is short enough to
// be a term, else every distinct three-character piece of it (which only narrows the
// candidates: the folded texts are checked afterwards).
QString matchExpression(const QString& folded)
{
    const auto quoted = [](QStringView term) {
        QString out = QStringLiteral("\"");
        for (QChar c : term)
            out += c == QLatin1Char('"') ? QStringLiteral("\"\"") : QString(c);
        return out + QLatin1Char('"');
    };
    const QList<uint> scalars = folded.toUcs4();
    if (scalars.size() <= 3)
        return quoted(folded);
    QSet<QString> seen;
    QStringList terms;
    for (qsizetype i = 0; i + 3 <= scalars.size(); ++i) {
        const QString gram = QString::fromUcs4(reinterpret_cast<const char32_t*>(&scalars[i]), 3);
        if (!seen.contains(gram)) {
            seen.insert(gram);
            terms << quoted(gram);
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

// The cards the index cannot answer for: those queued, and those kept loose.
const QString unindexedCards = QStringLiteral(
    "SELECT card FROM CardSearchQueue UNION SELECT card FROM CardSearchText WHERE slot IS NULL");

Result<QSet<qint64>> unindexedOf(SqliteConnection& connection)
{
    QSet<qint64> out;
    auto status = run(connection, unindexedCards, {}, [&](const SqliteQuery& q) {
        out.insert(q.columnInt(0));
        return true;
    });
    if (!status)
        return status.error();
    return out;
}

// Rows of cards, in the order they were found.
using Rows = std::vector<qint64>;
using Windows = QHash<qint64, QByteArray>;
using Found = LiveCards::Found;
// Hands on the rows of cards found in a run of whole folders.
using RowsFound = std::function<void(const Rows&)>;

// The bytes kept on each side of a find, and the longest query for which they are kept:
// at most about 100,000 x 224 bytes when every card matches.
constexpr qsizetype windowMargin = 48;
constexpr qsizetype windowQueryMost = 128;

// Where `needle` first occurs in the `size` bytes at `text`, or -1.
qsizetype offsetIn(const char* text, qsizetype size, const QByteArray& needle)
{
    if (needle.isEmpty() || !text)
        return -1;
    const void* at =
        memmem(text, std::size_t(size), needle.constData(), std::size_t(needle.size()));
    return at ? static_cast<const char*>(at) - text : -1;
}

// Keeps the bytes around the find at `hit` for `row`. A find within them is a find in the
// text, whatever characters the cut splits.
void keepWindow(Windows* windows, qint64 row, const char* text, qsizetype size, qsizetype hit,
                qsizetype needle)
{
    if (!windows || needle > windowQueryMost)
        return;
    const qsizetype from = std::max<qsizetype>(0, hit - windowMargin);
    const qsizetype to = std::min(size, hit + needle + windowMargin);
    windows->insert(row, QByteArray(text + from, to - from));
}

// What the last search of the same snapshot tells this one.
struct Earlier {
    // Only these cards can match: the query extends the one they were found for.
    const Found* bound = nullptr;
    // Bytes of card texts it kept: a query found in them is found in the card. Typing on
    // finds the longer query there, erasing finds the shorter one.
    const Found* windows = nullptr;

    bool allows(qint64 row) const { return !bound || bound->has(row); }
};

// A card found, and the folder it has its place in.
using FolderRow = std::pair<int, qint64>;

// Reads live cards with `sql` (cardColumns) and keeps those in a live folder that match,
// folding them as it goes.
Status scanCards(SqliteConnection& connection, const QString& sql, const QString& folded,
                 const QLocale& locale, const LiveCards& live, const Earlier& earlier,
                 const std::function<bool()>& cancelled, std::vector<FolderRow>& out)
{
    int seen = 0;
    return run(connection, sql, {}, [&](const SqliteQuery& q) {
        if (cancelled && ++seen % 64 == 0 && cancelled())
            return false;
        const qint64 row = q.columnInt(0);
        const int folder = live.folderOf(textAt(q, 5));
        if (folder >= 0 && earlier.allows(row) &&
            cardMatches(folded, textAt(q, 1), textAt(q, 3), textAt(q, 2), textAt(q, 4), locale))
            out.emplace_back(folder, row);
        return true;
    });
}

const QString cardColumns =
    QStringLiteral("c.pk, c.title, b.content, c.typeRawValue, c.canonicalUTI, c.folderID");
// The cards as `c`, each with its body as `b`.
const QString cardsWithBodies =
    QStringLiteral(" FROM ClipCard c LEFT JOIN ClipCardBody b ON b.pk = c.pk");

// Looks for a text in the rest of folded search texts a window at a time, so that a rest
// that holds it early is not read to its end: most of what a search reads otherwise.
class RestReader {
public:
    explicit RestReader(SqliteConnection& connection) : m_connection(connection) {}
    ~RestReader()
    {
        if (m_blob)
            sqlite3_blob_close(m_blob);
    }
    RestReader(const RestReader&) = delete;
    RestReader& operator=(const RestReader&) = delete;

    // Whether the rest of `card` holds `needle` (UTF-8, as the store keeps its texts);
    // keeps the bytes around the find in `windows`.
    Result<bool> contains(qint64 card, const QByteArray& needle, Windows* windows)
    {
        if (auto status = open(card); !status)
            return status.error();
        const int size = sqlite3_blob_bytes(m_blob);
        const int carryMost = int(needle.size()) - 1;
        int carry = 0;
        int window = firstWindow;
        for (int offset = 0; offset < size;) {
            const int length = std::min(window, size - offset);
            m_buffer.resize(std::size_t(carry + length));
            const int rc = sqlite3_blob_read(m_blob, m_buffer.data() + carry, length, offset);
            if (rc != SQLITE_OK)
                return m_connection.error(rc, QStringLiteral("read search text"));
            if (const qsizetype hit = offsetIn(m_buffer.data(), qsizetype(m_buffer.size()), needle);
                hit >= 0) {
                keepWindow(windows, card, m_buffer.data(), qsizetype(m_buffer.size()), hit,
                           needle.size());
                return true;
            }
            offset += length;
            // A find may straddle two windows: keep what it could start with.
            const int kept = std::min<int>(carryMost, int(m_buffer.size()));
            std::memmove(m_buffer.data(), m_buffer.data() + m_buffer.size() - kept,
                         std::size_t(kept));
            carry = kept;
            window = std::min(window * 2, lastWindow);
        }
        return false;
    }

private:
    static constexpr int firstWindow = 4096;
    static constexpr int lastWindow = 1 << 20;

    Status open(qint64 card)
    {
        if (m_blob && sqlite3_blob_reopen(m_blob, card) == SQLITE_OK)
            return {};
        if (m_blob) {
            sqlite3_blob_close(m_blob);
            m_blob = nullptr;
        }
        const int rc = sqlite3_blob_open(m_connection.handle(), "main", "CardSearchText", "rest",
                                         card, 0, &m_blob);
        if (rc != SQLITE_OK) {
            sqlite3_blob_close(m_blob);
            m_blob = nullptr;
            return m_connection.error(rc, QStringLiteral("open search text"));
        }
        return {};
    }

    SqliteConnection& m_connection;
    sqlite3_blob* m_blob = nullptr;
    std::vector<char> m_buffer;
};

Result<bool> storesUtf8(SqliteConnection& connection)
{
    bool utf8 = false;
    auto status = run(connection, QStringLiteral("PRAGMA encoding"), {}, [&](const SqliteQuery& q) {
        utf8 = textAt(q, 0) == QLatin1String("UTF-8");
        return false;
    });
    if (!status)
        return status.error();
    return utf8;
}

// Whether `needle` occurs in the UTF-8 text of `column`; keeps the bytes around the find.
bool columnHolds(sqlite3_stmt* statement, int column, const QByteArray& needle, qint64 row,
                 Windows* windows)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const qsizetype size = sqlite3_column_bytes(statement, column);
    const qsizetype hit = offsetIn(text, size, needle);
    if (hit < 0)
        return false;
    keepWindow(windows, row, text, size, hit, needle.size());
    return true;
}

// The rows among `candidates` whose folded texts hold `folded`: the title and the head
// in one statement, then the rest of those that need it, window by window.
Result<Rows> checked(SqliteConnection& connection, const QString& folded, const Rows& candidates,
                     Windows* windows, const std::function<bool()>& cancelled)
{
    Rows out;
    Rows restToRead;
    if (candidates.empty())
        return out;
    const QByteArray needle = folded.toUtf8();
    const std::vector<SqlValue> rows(candidates.begin(), candidates.end());
    int seen = 0;
    bool stopped = false;
    auto statement = connection.prepare(
        QStringLiteral("SELECT card, title, head FROM CardSearchText WHERE card IN "
                       "(SELECT value FROM json_each(?1))"));
    if (!statement)
        return statement.error();
    auto status = run(connection, *statement, {sqlJsonArray(rows)}, [&](const SqliteQuery& q) {
        if (cancelled && ++seen % 256 == 0 && cancelled()) {
            stopped = true;
            return false;
        }
        const qint64 row = q.columnInt(0);
        const bool found = columnHolds(*statement, 1, needle, row, windows) ||
                           columnHolds(*statement, 2, needle, row, windows);
        (found ? out : restToRead).push_back(row);
        return true;
    });
    if (!status)
        return status.error();
    if (stopped || restToRead.empty())
        return out;
    RestReader reader(connection);
    for (qint64 row : restToRead) {
        if (cancelled && ++seen % 64 == 0 && cancelled())
            break;
        auto found = reader.contains(row, needle, windows);
        if (!found)
            return found.error();
        if (*found)
            out.push_back(row);
    }
    return out;
}

// The cards of folder `folder` of `live` that the index leaves for `match` (the MATCH
// expression of `folded`), looked up in the folder's own range of the index: those not
// `unindexed` and allowed by `earlier`, in the order the index gives them.
Result<Rows> candidatesIn(SqliteConnection& connection, const QString& folded, const QString& match,
                          const LiveCards& live, int folder, const QSet<qint64>& unindexed,
                          const Earlier& earlier)
{
    const LiveCards::Folder& range = live.folders()[folder];
    Rows candidates;
    const auto keep = [&](qint64 row) {
        const int place = live.placeOf(row);
        if (place >= range.first && place < range.end && !unindexed.contains(row) &&
            earlier.allows(row))
            candidates.push_back(row);
    };
    if (range.first == range.end)
        return candidates;
    if (folded.contains(QChar(0))) {
        // No term holds a NUL: every card of the folder is looked at.
        for (int place = range.first; place < range.end; ++place)
            keep(live.at(place).row);
        return candidates;
    }
    // A folder without a slot has no card in the index yet.
    if (range.slot < 0)
        return candidates;
    const qint64 from = range.slot << rowBits;
    auto status = run(connection,
                      QStringLiteral("SELECT rowid FROM CardSearchGrams WHERE CardSearchGrams "
                                     "MATCH ?1 AND rowid BETWEEN ?2 AND ?3"),
                      {match, from, from | rowMask}, [&](const SqliteQuery& q) {
                          keep(q.columnInt(0) & rowMask);
                          return true;
                      });
    if (!status)
        return status.error();
    return candidates;
}

// The candidates whose folded texts really hold `folded`. A query no longer than a term is
// the term itself, so its candidates need no look; otherwise first those whose window
// kept by `earlier` holds it, then the others by reading their texts.
Result<Rows> confirmed(SqliteConnection& connection, const QString& folded, Rows candidates,
                       bool storesUtf8, const Earlier& earlier, Windows* windows,
                       const std::function<bool()>& cancelled)
{
    const bool hasNul = folded.contains(QChar(0));
    const qsizetype length = folded.toUcs4().size();
    if (!hasNul && length <= 3)
        return candidates;
    if (length <= overlap + 1 && !hasNul && storesUtf8) {
        Rows out;
        Rows toRead;
        const QByteArray needle = folded.toUtf8();
        for (qint64 row : candidates) {
            const QByteArray window =
                earlier.windows ? earlier.windows->windows.value(row) : QByteArray();
            const qsizetype hit = offsetIn(window.constData(), window.size(), needle);
            if (hit >= 0) {
                out.push_back(row);
                keepWindow(windows, row, window.constData(), window.size(), hit, needle.size());
            } else {
                toRead.push_back(row);
            }
        }
        auto read = checked(connection, folded, toRead, windows, cancelled);
        if (!read)
            return read.error();
        out.insert(out.end(), read->begin(), read->end());
        return out;
    }
    // A query too long for the overlap is looked for in the whole text put together again.
    Rows out;
    const std::vector<SqlValue> rows(candidates.begin(), candidates.end());
    int seen = 0;
    auto status =
        run(connection,
            QStringLiteral("SELECT card FROM CardSearchText WHERE card IN (SELECT value FROM "
                           "json_each(?1)) AND (pinora_contains(title, ?2) OR "
                           "pinora_contains(head || substr(rest, %1), ?2))")
                .arg(overlap + 1),
            {sqlJsonArray(rows), folded}, [&](const SqliteQuery& q) {
                if (cancelled && ++seen % 256 == 0 && cancelled())
                    return false;
                out.push_back(q.columnInt(0));
                return true;
            });
    if (!status)
        return status.error();
    return out;
}

// The largest number of candidates confirmed before what they hold is handed on.
constexpr std::size_t largestBatch = 4096;

// Goes through the folders of `live` in display order, looks up each one's candidates and
// confirms them, and hands the matches to `deliver` a run of whole folders at a time,
// together with the matches among `pending` (unindexed cards confirmed already) of the
// same folders. The first run is the first folder with a candidate, so that its group
// shows as soon as it can, at a cost in proportion to that folder; each run after it may
// hold twice as many candidates, so that a library of many small folders is not
// confirmed a few cards per statement. Stops when cancelled, without handing on a run it
// did not finish.
Status confirmFolderByFolder(SqliteConnection& connection, const QString& folded, LiveCards& live,
                             const QSet<qint64>& unindexed, std::vector<FolderRow> found,
                             bool storesUtf8, const Earlier& earlier, Windows* windows,
                             const std::function<bool()>& cancelled, const RowsFound& deliver,
                             Rows& out)
{
    std::sort(found.begin(), found.end());
    const QString match = folded.contains(QChar(0)) ? QString() : matchExpression(folded);
    const int folders = int(live.folders().size());
    std::size_t nextFound = 0;
    std::size_t batchSize = 1;
    Rows batch;
    Rows batchFound;
    for (int folder = 0; folder < folders; ++folder) {
        if (cancelled && cancelled())
            return {};
        if (auto status = readLiveCards(connection, live, folder); !status)
            return status;
        auto candidates = candidatesIn(connection, folded, match, live, folder, unindexed, earlier);
        if (!candidates)
            return candidates.error();
        batch.insert(batch.end(), candidates->begin(), candidates->end());
        while (nextFound < found.size() && found[nextFound].first <= folder)
            batchFound.push_back(found[nextFound++].second);
        const bool lastFolder = folder + 1 == folders;
        if ((batch.size() + batchFound.size() < batchSize && !lastFolder) ||
            (batch.empty() && batchFound.empty()))
            continue;
        batchSize = std::min(batchSize * 2, largestBatch);
        auto rows = confirmed(connection, folded, std::exchange(batch, {}), storesUtf8, earlier,
                              windows, cancelled);
        if (!rows)
            return rows.error();
        if (cancelled && cancelled())
            return {};
        rows->insert(rows->end(), batchFound.begin(), batchFound.end());
        batchFound.clear();
        if (rows->empty())
            continue;
        out.insert(out.end(), rows->begin(), rows->end());
        if (deliver)
            deliver(*rows);
    }
    return {};
}

Result<Rows> findInSnapshot(SqliteConnection& connection, const QString& folded,
                            const QLocale& locale, LiveCards& live, const Earlier& earlier,
                            Windows* windows, const std::function<bool()>& cancelled,
                            const RowsFound& deliver)
{
    Rows out;
    auto installed = isInstalled(connection);
    if (!installed)
        return installed.error();
    if (!*installed) {
        // Nothing indexed yet: read every live card, as a search without an index would.
        if (auto status = readLiveCards(connection, live, int(live.folders().size())); !status)
            return status.error();
        const QString sql = QStringLiteral("SELECT ") + cardColumns +
                            cardsWithBodies +
                            QStringLiteral(" WHERE c.deletedAt IS NULL");
        std::vector<FolderRow> found;
        if (auto status =
                scanCards(connection, sql, folded, locale, live, earlier, cancelled, found);
            !status)
            return status.error();
        for (const FolderRow& card : found)
            out.push_back(card.second);
        if (deliver && !out.empty() && !(cancelled && cancelled()))
            deliver(out);
        return out;
    }
    auto unindexed = unindexedOf(connection);
    if (!unindexed)
        return unindexed.error();
    // Cards the index cannot answer for are read directly, before any group is handed
    // on, so that each group is whole when it is. The unary plus keeps the deletion test
    // off the indexes: looked up there, it would walk every live card.
    std::vector<FolderRow> pending;
    if (!unindexed->isEmpty()) {
        const QString sql = QStringLiteral("SELECT ") + cardColumns +
                            cardsWithBodies + QStringLiteral(" WHERE c.pk IN (") + unindexedCards +
                            QStringLiteral(") AND +c.deletedAt IS NULL");
        if (auto scanned =
                scanCards(connection, sql, folded, locale, live, earlier, cancelled, pending);
            !scanned)
            return scanned.error();
    }
    auto utf8 = storesUtf8(connection);
    if (!utf8)
        return utf8.error();
    if (auto status =
            confirmFolderByFolder(connection, folded, live, *unindexed, std::move(pending), *utf8,
                                  earlier, windows, cancelled, deliver, out);
        !status)
        return status.error();
    return out;
}

// One queued card on its way into the index. Texts travel in UTF-8, as the store keeps
// them, so that the one writing thread never converts them.
struct Folded {
    qint64 card = 0;
    qint64 stamp = 0;
    bool gone = false;
    // As read until folded, then folded.
    QByteArray title;
    // The content until folded, then the head of the folded search text.
    QByteArray body;
    QByteArray rest;
    QString type;
    QString uti;
    // The card's folder in canonical form, null for none.
    QString folder;
    QByteArray grams;

    void fold(const QLocale& locale)
    {
        title = SearchFolding::fold(QString::fromUtf8(title), locale).toUtf8();
        const QString text = CardSearchText::of(type, QString::fromUtf8(body), uti);
        const Split folded = split(SearchFolding::fold(text, locale));
        body = folded.head.toUtf8();
        rest = folded.rest.toUtf8();
        grams = gramsOf(title, body, rest);
    }
};

// Binds UTF-8 as text without a detour through QString; `utf8` outlives the statement's run.
Status bindUtf8(SqliteConnection& connection, sqlite3_stmt* statement, int position,
                const QByteArray& utf8)
{
    const int rc = sqlite3_bind_text64(statement, position, utf8.isNull() ? "" : utf8.constData(),
                                       quint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        return connection.error(rc, QStringLiteral("bind"));
    return {};
}

Status insertText(SqliteConnection& connection, const Folded& entry, std::optional<qint64> slot)
{
    auto statement = connection.prepare(QStringLiteral(
        "INSERT INTO CardSearchText (card, slot, title, head, rest) VALUES (?, ?, ?, ?, ?)"));
    if (!statement)
        return statement.error();
    SqliteQuery query(connection, *statement);
    if (auto status = query.bind(1, entry.card); !status)
        return status;
    if (auto status = query.bind(2, slot ? SqlValue(*slot) : SqlValue(nullptr)); !status)
        return status;
    int position = 3;
    for (const QByteArray* text : {&entry.title, &entry.body, &entry.rest}) {
        if (auto status = bindUtf8(connection, *statement, position++, *text); !status)
            return status;
    }
    return query.run();
}

// The slot of `folder` (0 for none), given one when it has none yet.
Result<qint64> slotOf(SqliteConnection& connection, const QString& folder)
{
    if (folder.isNull())
        return 0;
    std::optional<qint64> slot;
    const auto read = [&](const SqliteQuery& q) {
        slot = q.columnInt(0);
        return false;
    };
    if (auto status =
            run(connection, QStringLiteral("SELECT slot FROM CardSearchFolder WHERE folder = ?"),
                {folder}, read);
        !status)
        return status.error();
    if (slot)
        return *slot;
    if (auto status = run(connection,
                          QStringLiteral("INSERT INTO CardSearchFolder (folder, slot) SELECT ?, "
                                         "coalesce(max(slot), 0) + 1 FROM CardSearchFolder "
                                         "RETURNING slot"),
                          {folder}, read);
        !status)
        return status.error();
    if (!slot)
        return connection.error(SQLITE_ERROR, QStringLiteral("no folder slot"));
    return *slot;
}

// A change to the index, held back until a batch's changes can be made in the order of
// their entries: the index starts a new segment whenever an entry comes before the one
// written last, and a batch's cards lie in every folder's range.
struct GramWrite {
    qint64 entry = 0;
    bool remove = false;
    QByteArray grams;

    friend bool operator<(const GramWrite& a, const GramWrite& b)
    {
        return a.entry != b.entry ? a.entry < b.entry : a.remove > b.remove;
    }
};

Status writeGrams(SqliteConnection& connection, std::vector<GramWrite>& writes)
{
    std::sort(writes.begin(), writes.end());
    for (const GramWrite& write : writes) {
        const QString sql = write.remove
                                ? QStringLiteral("INSERT INTO CardSearchGrams (CardSearchGrams, "
                                                 "rowid, grams) VALUES ('delete', ?, ?)")
                                : QStringLiteral("INSERT INTO CardSearchGrams (rowid, grams) "
                                                 "VALUES (?, ?)");
        if (auto status = execute(connection, sql, {write.entry, write.grams}); !status)
            return status;
    }
    return {};
}

// Writes the folded text of `entry` and takes it off the queue, unless it changed since it
// was read; the changes to the index go to `grams`.
Status writeFolded(SqliteConnection& connection, const Folded& entry, bool& written,
                   std::vector<GramWrite>& grams)
{
    written = false;
    std::optional<qint64> stamp;
    if (auto status =
            run(connection, QStringLiteral("SELECT stamp FROM CardSearchQueue WHERE card = ?"),
                {entry.card},
                [&](const SqliteQuery& q) {
                    stamp = q.columnInt(0);
                    return false;
                });
        !status)
        return status;
    if (stamp != entry.stamp)
        return {};
    // The index keeps no texts: taking a card out of it names the grams it was given.
    bool hadText = false;
    std::optional<qint64> oldEntry;
    QByteArray oldGrams;
    if (auto status =
            run(connection,
                QStringLiteral("SELECT slot, title, head, rest FROM CardSearchText WHERE card = ?"),
                {entry.card},
                [&](const SqliteQuery& q) {
                    hadText = true;
                    if (std::holds_alternative<qint64>(q.column(0)))
                        oldEntry = entryOf(q.columnInt(0), entry.card);
                    if (oldEntry)
                        oldGrams = gramsOf(textAt(q, 1).toUtf8(), textAt(q, 2).toUtf8(),
                                           textAt(q, 3).toUtf8());
                    return false;
                });
        !status)
        return status;
    if (oldEntry)
        grams.push_back({*oldEntry, true, std::move(oldGrams)});
    if (hadText) {
        if (auto status =
                execute(connection, QStringLiteral("DELETE FROM CardSearchText WHERE card = ?"),
                        {entry.card});
            !status)
            return status;
    }
    if (!entry.gone) {
        auto slot = slotOf(connection, entry.folder);
        if (!slot)
            return slot.error();
        const std::optional<qint64> newEntry = entryOf(*slot, entry.card);
        if (auto status =
                insertText(connection, entry, newEntry ? std::optional(*slot) : std::nullopt);
            !status)
            return status;
        if (newEntry)
            grams.push_back({*newEntry, false, entry.grams});
    }
    written = true;
    return execute(connection, QStringLiteral("DELETE FROM CardSearchQueue WHERE card = ?"),
                   {entry.card});
}

} // namespace

Status prepareConnection(SqliteConnection& connection)
{
    fts5_api* api = fts5Of(connection.handle());
    if (!api)
        return connection.error(SQLITE_ERROR, QStringLiteral("no full-text search"));
    static fts5_tokenizer tokenizer{gramCreate, gramDelete, gramTokenize};
    for (const char* name : {tokenizerName, formerTokenizerName}) {
        const int rc = api->xCreateTokenizer(api, name, nullptr, &tokenizer, nullptr);
        if (rc != SQLITE_OK)
            return connection.error(rc, QStringLiteral("register search tokenizer"));
    }
    const int functionRc =
        sqlite3_create_function_v2(connection.handle(), "pinora_contains", 2,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   containsFunction, nullptr, nullptr, nullptr);
    if (functionRc != SQLITE_OK)
        return connection.error(functionRc, QStringLiteral("register search function"));
    return {};
}

Status prepareSearchingConnection(SqliteConnection& connection)
{
    if (auto status = prepareConnection(connection); !status)
        return status;
    return connection.exec(QStringLiteral("PRAGMA cache_size = -32768"));
}

Status prepareIndexingConnection(SqliteConnection& connection)
{
    if (auto status = prepareConnection(connection); !status)
        return status;
    if (auto status = connection.exec(QStringLiteral("PRAGMA synchronous = NORMAL")); !status)
        return status;
    // Room for the index pages that merging segments reads and writes again.
    return connection.exec(QStringLiteral("PRAGMA cache_size = -16384"));
}

Result<bool> isInstalled(SqliteConnection& connection)
{
    return hasTable(connection, QStringLiteral("CardSearchGrams"));
}

Status install(SqliteConnection& connection, const QLocale& locale)
{
    return inTransaction(connection, "BEGIN IMMEDIATE", [&]() -> Status {
        auto installed = isInstalled(connection);
        if (!installed)
            return installed.error();
        auto former = hasTable(connection, QStringLiteral("CardSearchIndex"));
        if (!former)
            return former.error();
        qint64 triggers = 0;
        if (auto status = run(connection,
                              QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = "
                                             "'trigger' AND name IN (?, ?, ?, ?)"),
                              {triggerNames[0], triggerNames[1], triggerNames[2],
                               triggerNames[3]},
                              [&](const SqliteQuery& q) {
                                  triggers = q.columnInt(0);
                                  return false;
                              });
            !status)
            return status;
        QString storedKey, storedLayout;
        if (*installed) {
            if (auto status =
                    run(connection,
                        QStringLiteral("SELECT key, value FROM CardSearchMeta WHERE key "
                                       "IN ('foldingKey', 'layout')"),
                        {},
                        [&](const SqliteQuery& q) {
                            (textAt(q, 0) == QLatin1String("layout") ? storedLayout : storedKey) =
                                textAt(q, 1);
                            return true;
                        });
                !status)
                return status;
        }
        // Search data laid out by another build (an index SQLite tokenized itself, or one
        // an older build wrote beside ours) is derived data: it is dropped and built again,
        // triggers included, since theirs may watch other columns.
        const bool stale = *former || (*installed && storedLayout != QLatin1String(layoutVersion));
        if (stale) {
            qCInfo(log::store) << "search data of another layout dropped";
            if (auto status = connection.exec(QStringLiteral(
                    "DROP TABLE IF EXISTS CardSearchIndex; DROP TABLE IF EXISTS CardSearchGrams; "
                    "DROP TABLE IF EXISTS CardSearchText; DROP TABLE IF EXISTS CardSearchFolder; "
                    "DROP TRIGGER IF EXISTS ClipCard_searchInsert; "
                    "DROP TRIGGER IF EXISTS ClipCard_searchUpdate; "
                    "DROP TRIGGER IF EXISTS ClipCardBody_searchUpdate; "
                    "DROP TRIGGER IF EXISTS ClipCard_searchDelete;"));
                !status)
                return status;
        }
        if (auto status = connection.exec(QLatin1String(createTables)); !status)
            return status;
        if (auto status = connection.exec(QLatin1String(createTriggers)); !status)
            return status;
        const QString key = SearchFolding::key(locale);
        if (*installed && !stale && triggers == triggerNames.size() && storedKey == key)
            return {};
        // Cards written while a trigger was missing, or folded under other rules, are
        // all done again.
        qCInfo(log::store) << "search data queued for every card";
        if (auto status = queueEveryCard(connection); !status)
            return status;
        return execute(connection,
                       QStringLiteral("INSERT OR REPLACE INTO CardSearchMeta (key, value) VALUES "
                                      "('foldingKey', ?), ('layout', ?)"),
                       {key, QString::fromLatin1(layoutVersion)});
    });
}

Result<qint64> queuedCount(SqliteConnection& connection)
{
    qint64 count = 0;
    auto status = run(connection, QStringLiteral("SELECT count(*) FROM CardSearchQueue"), {},
                      [&](const SqliteQuery& q) {
                          count = q.columnInt(0);
                          return false;
                      });
    if (!status)
        return status.error();
    return count;
}

// Batches folding ahead of the one being written: enough that a batch of one long text,
// which folds on one thread, is done before the writer gets to it.
constexpr std::size_t aheadMost = 4;

struct QueueIndexer::Batch {
    std::vector<Folded> entries;
    QFuture<void> folding;
};

QueueIndexer::QueueIndexer(SqliteConnection& connection, QLocale locale, int maxCards,
                           qint64 maxBytes, bool readAhead)
    : m_connection(connection), m_locale(std::move(locale)), m_maxCards(maxCards),
      m_maxBytes(maxBytes), m_readAhead(readAhead)
{
}

QueueIndexer::~QueueIndexer()
{
    for (const auto& batch : m_ahead)
        batch->folding.waitForFinished();
}

Result<std::shared_ptr<QueueIndexer::Batch>> QueueIndexer::read(bool fromStartWhenDone)
{
    auto batch = std::make_shared<Batch>();
    for (;;) {
        qint64 bytes = 0;
        // Read without a write transaction: other writers go on while we fold.
        auto statement = m_connection.prepare(
            QStringLiteral("SELECT q.card, q.stamp, c.pk IS NULL, c.title, b.content, "
                           "c.typeRawValue, c.canonicalUTI, c.folderID FROM CardSearchQueue q "
                           "LEFT JOIN ClipCard c ON c.pk = q.card "
                           "LEFT JOIN ClipCardBody b ON b.pk = q.card WHERE q.card > ? "
                           "ORDER BY q.card LIMIT ?"));
        if (!statement)
            return statement.error();
        auto status =
            run(m_connection, *statement, {m_after, qint64(m_maxCards)}, [&](const SqliteQuery& q) {
                Folded entry;
                entry.card = q.columnInt(0);
                entry.stamp = q.columnInt(1);
                entry.gone = q.columnInt(2) != 0;
                if (!entry.gone) {
                    entry.title = utf8At(*statement, 3);
                    entry.body = utf8At(*statement, 4);
                    entry.type = textAt(q, 5);
                    entry.uti = textAt(q, 6);
                    // Named as the live cards name it, so that both find the same slot.
                    if (const QString folder = textAt(q, 7); !folder.isEmpty())
                        entry.folder =
                            QUuid::fromString(folder).toString(QUuid::WithoutBraces).toUpper();
                    bytes += entry.body.size();
                }
                batch->entries.push_back(std::move(entry));
                return bytes < m_maxBytes;
            });
        if (!status)
            return status.error();
        // Entries left behind, and cards queued behind the point reached, are found by
        // starting again from the front.
        if (!batch->entries.empty() || !fromStartWhenDone || m_after == start)
            break;
        m_after = start;
    }
    if (!batch->entries.empty())
        m_after = batch->entries.back().card;
    // Folding is the costly part; it runs on every core while nothing is locked.
    batch->folding = QtConcurrent::map(batch->entries, [locale = m_locale](Folded& entry) {
        if (!entry.gone)
            entry.fold(locale);
    });
    return batch;
}

Result<IndexedBatch> QueueIndexer::next()
{
    std::shared_ptr<Batch> batch;
    if (!m_ahead.empty()) {
        batch = std::move(m_ahead.front());
        m_ahead.pop_front();
    }
    if (!batch || batch->entries.empty()) {
        m_ahead.clear();
        auto read = this->read(true);
        if (!read)
            return read.error();
        batch = std::move(*read);
    }
    batch->folding.waitForFinished();
    if (batch->entries.empty())
        return IndexedBatch{};
    // The next batches fold while this one is written; reading stops at the queue's end.
    while (m_readAhead && m_ahead.size() < aheadMost &&
           (m_ahead.empty() || !m_ahead.back()->entries.empty())) {
        auto ahead = read(false);
        if (!ahead)
            return ahead.error();
        m_ahead.push_back(std::move(*ahead));
    }
    IndexedBatch outcome;
    auto status = inTransaction(m_connection, "BEGIN IMMEDIATE", [&]() -> Status {
        std::vector<GramWrite> grams;
        for (const Folded& entry : batch->entries) {
            bool written = false;
            if (auto status = writeFolded(m_connection, entry, written, grams); !status)
                return status;
            ++(written ? outcome.done : outcome.changedMeanwhile);
        }
        return writeGrams(m_connection, grams);
    });
    if (!status)
        return status.error();
    return outcome;
}

Result<IndexedBatch> indexQueued(SqliteConnection& connection, const QLocale& locale, int maxCards,
                                 qint64 maxBytes)
{
    QueueIndexer indexer(connection, locale, maxCards, maxBytes, false);
    return indexer.next();
}

int LiveCards::placeOf(qint64 row) const
{
    if (!m_placeByRow.empty())
        return row >= 0 && row < qint64(m_placeByRow.size()) ? m_placeByRow[std::size_t(row)] : -1;
    return m_placeOfRow.value(row, -1);
}

namespace {

// Rows up to this many are kept as a table of places (4 MiB at most).
constexpr qint64 rowTableMost = 1 << 20;

// Where the index keeps each folder's entries, for the folders that have any.
Status readSlots(SqliteConnection& connection, QList<LiveCards::Folder>& folders)
{
    auto installed = isInstalled(connection);
    if (!installed)
        return installed.error();
    if (!*installed)
        return {};
    QHash<QUuid, int> index;
    for (int i = 0; i < folders.size(); ++i)
        index.insert(folders[i].id, i);
    return run(connection, QStringLiteral("SELECT folder, slot FROM CardSearchFolder"), {},
               [&](const SqliteQuery& q) {
                   const QUuid id = uuidAt(q, 0).value_or(QUuid());
                   if (const auto at = index.constFind(id); at != index.constEnd())
                       folders[*at].slot = q.columnInt(1);
                   return true;
               });
}

} // namespace

Status refreshLiveCards(SqliteConnection& connection, LiveCards& live)
{
    std::optional<qint64> version;
    if (auto status = run(connection, QStringLiteral("PRAGMA data_version"), {},
                          [&](const SqliteQuery& q) {
                              version = q.columnInt(0);
                              return false;
                          });
        !status)
        return status;
    if (version && version == live.m_dataVersion)
        return {};
    live.m_found.reset();
    QList<LiveCards::Folder> folders;
    QHash<QString, int> byKey;
    if (auto status =
            run(connection,
                QStringLiteral("SELECT id, name FROM Folder WHERE deletedAt IS NULL "
                               "ORDER BY sortOrder, id"),
                {},
                [&](const SqliteQuery& q) {
                    QString key = textAt(q, 0);
                    // A folder listed twice keeps its first place.
                    if (!byKey.contains(key)) {
                        byKey.insert(key, int(folders.size()));
                        folders.append({QUuid::fromString(key), textAt(q, 1), -1, 0, 0, key});
                    }
                    return true;
                });
        !status)
        return status;
    if (auto status = readSlots(connection, folders); !status)
        return status;
    qint64 lastRow = 0;
    if (auto status = run(connection, QStringLiteral("SELECT max(pk) FROM ClipCard"), {},
                          [&](const SqliteQuery& q) {
                              lastRow = q.columnInt(0);
                              return false;
                          });
        !status)
        return status;
    live.m_placeOfRow.clear();
    live.m_placeByRow.clear();
    if (lastRow >= 0 && lastRow < rowTableMost)
        live.m_placeByRow.assign(std::size_t(lastRow + 1), -1);
    live.m_cards.clear();
    live.m_folders = std::move(folders);
    live.m_folderByKey = std::move(byKey);
    live.m_foldersRead = 0;
    live.m_dataVersion = version;
    return {};
}

Status readLiveCards(SqliteConnection& connection, LiveCards& live, int throughFolder)
{
    const int last = std::min(throughFolder, int(live.m_folders.size()) - 1);
    for (; live.m_foldersRead <= last; ++live.m_foldersRead) {
        LiveCards::Folder& folder = live.m_folders[live.m_foldersRead];
        folder.first = int(live.m_cards.size());
        // Answered by the folder index in the folder's own order.
        auto status = run(
            connection,
            QStringLiteral("SELECT pk, id FROM ClipCard WHERE folderID = ? AND "
                           "deletedAt IS NULL ORDER BY sortKey, id"),
            {folder.key}, [&](const SqliteQuery& q) {
                const qint64 row = q.columnInt(0);
                const int place = int(live.m_cards.size());
                live.m_cards.push_back({uuidAt(q, 1).value_or(QUuid()), live.m_foldersRead, row});
                if (live.m_placeByRow.empty())
                    live.m_placeOfRow.insert(row, place);
                else if (row >= 0 && row < qint64(live.m_placeByRow.size()))
                    live.m_placeByRow[std::size_t(row)] = place;
                return true;
            });
        if (!status)
            return status;
        folder.end = int(live.m_cards.size());
    }
    return {};
}

namespace {

// The places of the cards in `rows` that have one, ascending, each once.
std::vector<int> placesOf(const LiveCards& live, const Rows& rows)
{
    std::vector<int> places;
    places.reserve(rows.size());
    for (qint64 row : rows) {
        if (const int place = live.placeOf(row); place >= 0)
            places.push_back(place);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

} // namespace

Result<std::vector<int>> find(SqliteConnection& connection, QStringView query,
                              const QLocale& locale, LiveCards& live,
                              const std::function<bool()>& cancelled, const FoldersFound& onFolders)
{
    std::vector<int> places;
    if (query.isEmpty())
        return places;
    const QString folded = SearchFolding::fold(query, locale);
    if (folded.isEmpty())
        return places;
    auto status = inTransaction(connection, "BEGIN", [&]() -> Status {
        if (auto status = refreshLiveCards(connection, live); !status)
            return status;
        Earlier earlier;
        if (const auto& before = live.found()) {
            earlier.windows = &*before;
            // Typing on narrows what the last search found; nothing else can match.
            if (!before->folded.isEmpty() && folded.contains(before->folded))
                earlier.bound = &*before;
        }
        Windows windows;
        RowsFound deliver;
        if (onFolders)
            deliver = [&](const Rows& rows) { onFolders(placesOf(live, rows)); };
        auto rows =
            findInSnapshot(connection, folded, locale, live, earlier, &windows, cancelled, deliver);
        if (!rows)
            return rows.error();
        // What a search cut short found is no bound for the next one; the search before
        // it still is, as long as the store has not changed since (which forgets it).
        if (!cancelled || !cancelled()) {
            Found found{folded, *rows, std::move(windows)};
            std::sort(found.rows.begin(), found.rows.end());
            live.setFound(std::move(found));
        }
        places = placesOf(live, *rows);
        return {};
    });
    if (!status)
        return status.error();
    return places;
}

bool cardMatches(const QString& foldedQuery, QStringView title, QStringView rawType,
                 QStringView content, QStringView canonicalUTI, const QLocale& locale)
{
    if (foldedQuery.isEmpty())
        return false;
    if (SearchFolding::fold(title, locale).contains(foldedQuery))
        return true;
    const QString text = CardSearchText::of(rawType, content, canonicalUTI);
    return SearchFolding::fold(text, locale).contains(foldedQuery);
}

} // namespace pinora::CardSearchData
