#include "ModelContainer.h"

#include "DiskSpace.h"
#include "Log.h"
#include "PersistenceError.h"
#include "SqliteConnection.h"
#include "StoreFiles.h"
#include "StoreUpgrade.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>

namespace pinora {

namespace {
const char* const createSchema = R"sql(
CREATE TABLE Folder (
  pk INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  sortOrder INTEGER NOT NULL DEFAULT 0,
  createdAt INTEGER NOT NULL,
  updatedAt INTEGER NOT NULL,
  deletedAt INTEGER,
  needsSync INTEGER NOT NULL DEFAULT 1,
  serverKnown INTEGER NOT NULL DEFAULT 1,
  pushAttempted INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE ClipCard (
  pk INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  previewText TEXT NOT NULL DEFAULT '',
  typeRawValue TEXT NOT NULL DEFAULT 'text',
  canonicalMime TEXT NOT NULL DEFAULT 'text/plain',
  canonicalUTI TEXT NOT NULL DEFAULT '',
  folderID TEXT,
  sortKey TEXT NOT NULL DEFAULT '',
  blobID TEXT,
  byteSize INTEGER NOT NULL DEFAULT 0,
  createdAt INTEGER NOT NULL,
  updatedAt INTEGER NOT NULL,
  deletedAt INTEGER,
  lastUsedAt INTEGER,
  needsSync INTEGER NOT NULL DEFAULT 1,
  serverKnown INTEGER NOT NULL DEFAULT 1,
  extensionUploadPending INTEGER NOT NULL DEFAULT 0,
  pushAttempted INTEGER NOT NULL DEFAULT 0,
  folder INTEGER
);
CREATE INDEX ClipCard_folderID_deletedAt_sortKey_id ON ClipCard (folderID, deletedAt, sortKey, id);
CREATE INDEX ClipCard_typeRawValue_deletedAt_createdAt_id ON ClipCard (typeRawValue, deletedAt, createdAt, id);
CREATE INDEX ClipCard_deletedAt_createdAt_id ON ClipCard (deletedAt, createdAt, id);
CREATE INDEX ClipCard_deletedAt_lastUsedAt_id ON ClipCard (deletedAt, lastUsedAt, id);
CREATE INDEX ClipCard_id ON ClipCard (id);
CREATE INDEX ClipCard_folder ON ClipCard (folder);
CREATE INDEX Folder_id ON Folder (id);
)sql";

// A card's body (its text and its representations) lives in a table of its own, one row per
// card under the card's pk: SQLite writes a whole record again on any UPDATE, and with the
// body in the card's record, recording a use or a move of a 20 MB card wrote 20 MB.
const char* const createBodies = R"sql(
CREATE TABLE ClipCardBody (
  pk INTEGER PRIMARY KEY,
  content TEXT NOT NULL DEFAULT '',
  representationsData BLOB
);
CREATE TRIGGER ClipCardBody_gone AFTER DELETE ON ClipCard BEGIN
  DELETE FROM ClipCardBody WHERE pk = old.pk;
END;
)sql";

// The store before the bodies had a table of their own.
constexpr int inlineBodiesVersion = 10000;

// Moves the bodies of a store of inlineBodiesVersion into their table. The card table is
// written once more without them. Triggers others keep on the card table may read the
// columns that go (SQLite refuses to drop a column a trigger names); they are dropped, and
// their owners install them again as they do when one is missing.
const char* const moveBodies = R"sql(
INSERT INTO ClipCardBody (pk, content, representationsData)
  SELECT pk, content, representationsData FROM ClipCard;
ALTER TABLE ClipCard DROP COLUMN content;
ALTER TABLE ClipCard DROP COLUMN representationsData;
)sql";

// A row in it while the move's free pages are still in the file: the compaction after the
// move has not been done yet. The table stays once made; a row that goes frees no page.
const char* const owePendingCompaction = R"sql(
CREATE TABLE IF NOT EXISTS PendingCompaction (owed INTEGER);
INSERT INTO PendingCompaction (owed) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM PendingCompaction);
)sql";

Result<qint64> singleInt(SqliteConnection& connection, const QString& sql)
{
    auto statement = connection.prepare(sql);
    if (!statement)
        return statement.error();
    SqliteQuery query(connection, *statement);
    auto row = query.next();
    if (!row)
        return row.error();
    return *row ? query.columnInt(0) : qint64(0);
}

Status setVersion(SqliteConnection& connection, const Schema& schema)
{
    return connection.exec(QStringLiteral("PRAGMA user_version = %1").arg(schema.storedVersion()));
}

// One row: the identifier the store was given when it was made. A store made before stores
// carried one has no such table until a writer gives it one.
const char* const createIdentity = R"sql(
CREATE TABLE IF NOT EXISTS StoreIdentity (
  id TEXT NOT NULL
);
)sql";

// Writes a new identifier into a store that has none; inside the caller's transaction.
Status writeIdentity(SqliteConnection& connection)
{
    if (auto status = connection.exec(QString::fromLatin1(createIdentity)); !status)
        return status;
    auto statement = connection.prepare(QStringLiteral(
        "INSERT INTO StoreIdentity (id) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM StoreIdentity)"));
    if (!statement)
        return statement.error();
    SqliteQuery query(connection, *statement);
    if (auto status = query.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        !status)
        return status;
    return query.run();
}

Result<bool> hasTable(SqliteConnection& connection, const QString& name)
{
    auto statement = connection.prepare(
        QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?"));
    if (!statement)
        return statement.error();
    SqliteQuery query(connection, *statement);
    if (auto status = query.bind(1, name); !status)
        return status.error();
    auto row = query.next();
    if (!row)
        return row.error();
    return *row && query.columnInt(0) > 0;
}

Result<bool> compactionOwed(SqliteConnection& connection)
{
    auto table = hasTable(connection, QStringLiteral("PendingCompaction"));
    if (!table || !*table)
        return table;
    auto rows = singleInt(connection, QStringLiteral("SELECT count(*) FROM PendingCompaction"));
    if (!rows)
        return rows.error();
    return *rows > 0;
}

Result<std::optional<QString>> readIdentity(SqliteConnection& connection)
{
    auto table = hasTable(connection, QStringLiteral("StoreIdentity"));
    if (!table)
        return table.error();
    if (!*table)
        return std::optional<QString>();
    auto statement =
        connection.prepare(QStringLiteral("SELECT id FROM StoreIdentity ORDER BY rowid LIMIT 1"));
    if (!statement)
        return statement.error();
    SqliteQuery query(connection, *statement);
    auto row = query.next();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<QString>();
    return std::optional<QString>(SqlColumn<QString>::fromSql(query.column(0)));
}

Status createTables(SqliteConnection& connection, const Schema& schema)
{
    if (auto status = connection.exec(QString::fromLatin1(createSchema)); !status)
        return status;
    if (auto status = connection.exec(QString::fromLatin1(createBodies)); !status)
        return status;
    if (auto status = writeIdentity(connection); !status)
        return status;
    return setVersion(connection, schema);
}

Status moveBodiesOut(SqliteConnection& connection, const Schema& schema)
{
    QStringList triggers;
    {
        auto statement = connection.prepare(QStringLiteral(
            "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = 'ClipCard'"));
        if (!statement)
            return statement.error();
        SqliteQuery query(connection, *statement);
        for (;;) {
            auto row = query.next();
            if (!row)
                return row.error();
            if (!*row)
                break;
            triggers.append(SqlColumn<QString>::fromSql(query.column(0)));
        }
    }
    for (const QString& trigger : std::as_const(triggers)) {
        if (auto status = connection.exec(QStringLiteral("DROP TRIGGER \"%1\"")
                                              .arg(QString(trigger).replace(QStringLiteral("\""),
                                                                            QStringLiteral("\"\""))));
            !status)
            return status;
    }
    if (auto status = connection.exec(QString::fromLatin1(createBodies)); !status)
        return status;
    if (auto status = connection.exec(QString::fromLatin1(moveBodies)); !status)
        return status;
    // Written with the move, so a compaction that does not get done now (no room on the
    // disk, the program quit) is still owed at the next start.
    if (auto status = connection.exec(QString::fromLatin1(owePendingCompaction)); !status)
        return status;
    qCInfo(log::store) << "card bodies moved to a table of their own";
    return setVersion(connection, schema);
}

// Creates the schema in a fresh store, once, also when two processes open it together; an
// open that may not begin a store (`mayCreate` false) finds it missing instead. `created`
// tells whether this call wrote it, `upgraded` whether it moved a store of the former layout
// over.
Status prepareSchema(SqliteConnection& connection, const Schema& schema, bool mayWrite,
                     bool mayCreate, bool& created, bool& upgraded)
{
    auto version = singleInt(connection, QStringLiteral("PRAGMA user_version"));
    if (!version)
        return version.error();
    if (*version == schema.storedVersion())
        return {};
    const bool upgrade =
        *version == inlineBodiesVersion && schema.storedVersion() > inlineBodiesVersion;
    if (*version != 0 && !upgrade)
        return PersistenceError::make(PersistenceError::incompatibleSchema,
                                      QStringLiteral("store schema version %1").arg(*version));
    if (upgrade && !mayWrite)
        return PersistenceError::make(
            PersistenceError::incompatibleSchema,
            QStringLiteral("store schema version %1 awaits an upgrade").arg(*version));
    if (!mayWrite)
        return PersistenceError::make(PersistenceError::missingSchema,
                                      QStringLiteral("store has no schema"));
    if (auto status = connection.exec(QStringLiteral("BEGIN IMMEDIATE")); !status)
        return status;
    auto status = [&]() -> Status {
        auto again = singleInt(connection, QStringLiteral("PRAGMA user_version"));
        if (!again)
            return again.error();
        if (*again == schema.storedVersion())
            return {};
        if (*again == inlineBodiesVersion && upgrade) {
            upgraded = true;
            return moveBodiesOut(connection, schema);
        }
        auto tables = singleInt(connection, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        if (!tables)
            return tables.error();
        if (*again != 0 || *tables != 0)
            return PersistenceError::make(PersistenceError::incompatibleSchema,
                                          QStringLiteral("store holds other data"));
        if (!mayCreate)
            return PersistenceError::make(PersistenceError::missingSchema,
                                          QStringLiteral("store has no schema"));
        created = true;
        return createTables(connection, schema);
    }();
    if (!status) {
        created = false;
        upgraded = false;
        connection.exec(QStringLiteral("ROLLBACK"));
        return status;
    }
    if (auto committed = connection.exec(QStringLiteral("COMMIT")); !committed) {
        created = false;
        upgraded = false;
        return committed;
    }
    return {};
}

// The move leaves the pages of the old card records free inside the file, a quarter of a
// library of large cards, which SQLite would keep for good: they go back to the disk once,
// right after the move or, where that could not be done, at a later start. Compacting
// writes a copy of the live pages among SQLite's temporary files and once more through the
// log, so it starts only where the store's disk has room for both; a store that was not
// compacted is still whole, opens as it is and keeps the compaction owed.
Status giveBackFreePages(SqliteConnection& connection, const QString& path)
{
    auto owed = compactionOwed(connection);
    if (!owed)
        return owed.error();
    if (!*owed)
        return {};
    // The move's log is copied into the store first: its room is then free on the disk for
    // the compaction's own log, and the count below is of the store as it stands.
    connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    auto pages = singleInt(connection, QStringLiteral("PRAGMA page_count"));
    auto freePages = singleInt(connection, QStringLiteral("PRAGMA freelist_count"));
    auto pageSize = singleInt(connection, QStringLiteral("PRAGMA page_size"));
    if (!pages || !freePages || !pageSize)
        return !pages ? pages.error() : !freePages ? freePages.error() : pageSize.error();
    const qint64 needed = StoreUpgrade::compactionSpaceNeeded((*pages - *freePages) * *pageSize);
    const std::optional<qint64> free = DiskSpace::available(QFileInfo(path).absolutePath());
    if (free && *free < needed) {
        qCWarning(log::store).noquote()
            << "store keeps its free pages until its disk has room to compact it:" << needed
            << "bytes needed," << *free << "free";
        return PersistenceError::make(
            PersistenceError::insufficientSpace,
            QStringLiteral("compacting the store needs %1 bytes free, %2 are")
                .arg(needed)
                .arg(*free));
    }
    if (auto compacted = connection.exec(QStringLiteral("VACUUM")); !compacted) {
        qCWarning(log::store).noquote()
            << "store keeps its free pages for now:" << compacted.error().message;
        // What the compaction wrote to the log before it stopped is of no use; the log goes
        // back to the disk rather than stay at the size of the store.
        connection.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return compacted;
    }
    if (auto done = connection.exec(QStringLiteral("DELETE FROM PendingCompaction")); !done)
        return done;
    qCInfo(log::store) << "store compacted after the upgrade";
    return {};
}

// What to wait for other processes' writes, and for how long.
constexpr int busyTimeoutMs = 5000;
// Once a commit leaves this many pages in the log (SQLite's own automatic checkpoint
// point), the log is copied into the store.
constexpr int checkpointPages = 1000;
// The most a log may keep on disk after a commit that restarted it, whatever a single large
// commit made it grow to.
constexpr qint64 journalSizeLimit = 4 * 1024 * 1024;
// A log of more pages (of the default 4 KiB) than that holds a large commit.
constexpr int largeLogPages = int(journalSizeLimit / 4096);

int checkpointLog(void*, sqlite3* db, const char* name, int pages)
{
    if (pages < checkpointPages)
        return SQLITE_OK;
    // A log of ordinary size is copied and then overwritten in place, which is cheaper for
    // every later commit than growing a truncated file again.
    if (pages <= largeLogPages) {
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    // Cutting a large log back needs every other process out of it. Ask once and never
    // wait: if a reader elsewhere holds on, what can be copied is copied, and
    // journal_size_limit cuts the file at the next commit.
    sqlite3_busy_timeout(db, 0);
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return SQLITE_OK;
}

// SQLite answers the switch with the mode it ended up in and stays in rollback mode where
// the file system cannot share the log's index (some network and FUSE mounts). A store in
// rollback mode is as safe: saves stay atomic and, with synchronous=FULL, durable; only
// readers and the writer now wait for each other, within the busy timeout. Refusing to open
// would keep the user from every card, so the store opens and the log says why it is slower.
Status useWriteAheadLog(SqliteConnection& connection, const QString& path)
{
    auto statement = connection.prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!statement)
        return statement.error();
    QString mode;
    {
        SqliteQuery query(connection, *statement);
        auto row = query.next();
        if (!row)
            return row.error();
        if (*row)
            mode = SqlColumn<QString>::fromSql(query.column(0));
    }
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
        sqlite3_wal_hook(connection.handle(), checkpointLog, nullptr);
        return {};
    }
    qCWarning(log::store).noquote()
        << "store" << path << "stays in journal mode" << mode
        << "because the file system does not support WAL; readers and writers will wait for "
           "each other";
    return {};
}

// A file with no schema version and no table is no store yet: an open that may not begin one
// leaves it as it is.
Status refuseWithoutSchema(SqliteConnection& connection)
{
    if (auto status =
            connection.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
        !status)
        return status;
    auto version = singleInt(connection, QStringLiteral("PRAGMA user_version"));
    if (!version)
        return version.error();
    if (*version != 0)
        return {};
    auto tables = singleInt(connection, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    if (!tables)
        return tables.error();
    if (*tables != 0)
        return {};
    return PersistenceError::make(PersistenceError::missingSchema,
                                  QStringLiteral("store has no schema"));
}

Status configure(SqliteConnection& connection, const ModelConfiguration& configuration)
{
    if (auto status =
            connection.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
        !status)
        return status;
    if (!configuration.isStoredInMemoryOnly && configuration.allowsSave) {
        if (auto status = useWriteAheadLog(connection, configuration.url); !status)
            return status;
        if (auto status = connection.exec(
                QStringLiteral("PRAGMA journal_size_limit = %1").arg(journalSizeLimit));
            !status)
            return status;
    }
    return connection.exec(QStringLiteral("PRAGMA synchronous = FULL"));
}
} // namespace

Result<std::shared_ptr<ModelContainer>>
ModelContainer::open(const Schema& schema, const ModelConfiguration& configuration, Missing missing)
{
    const bool inMemory = configuration.isStoredInMemoryOnly;
    if (!inMemory && configuration.url.isEmpty())
        return PersistenceError::make(PersistenceError::invalidConfiguration,
                                      QStringLiteral("configuration names no store file"));
    const bool mayWrite = inMemory || configuration.allowsSave;
    const bool mayCreate = inMemory || (configuration.allowsSave && missing == Missing::create);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mayCreate)
        flags |= SQLITE_OPEN_CREATE;
    auto connection =
        SqliteConnection::open(inMemory ? QStringLiteral(":memory:") : configuration.url, flags);
    if (!connection) {
        if (missing == Missing::fail && !inMemory && !QFileInfo::exists(configuration.url))
            return PersistenceError::make(
                PersistenceError::storeMissing,
                QStringLiteral("the store file %1 is not there").arg(configuration.url));
        return connection.error();
    }
    // Told before the journal mode is set, which would write a header into an empty file.
    if (!inMemory && mayWrite && !mayCreate) {
        if (auto status = refuseWithoutSchema(**connection); !status)
            return status.error();
    }
    if (auto status = configure(**connection, configuration); !status)
        return status.error();
    bool created = false;
    bool upgraded = false;
    if (auto status = prepareSchema(**connection, schema, mayWrite, mayCreate, created, upgraded);
        !status)
        return status.error();
    if (upgraded)
        giveBackFreePages(**connection, configuration.url);
    if (!mayWrite) {
        if (auto status = (*connection)->exec(QStringLiteral("PRAGMA query_only = 1")); !status)
            return status.error();
    }
    auto container = std::shared_ptr<ModelContainer>(
        new ModelContainer(schema, configuration, std::move(*connection)));
    container->m_createdStore = created;
    struct stat info {};
    if (!inMemory && ::stat(QFile::encodeName(configuration.url).constData(), &info) == 0) {
        container->m_device = qulonglong(info.st_dev);
        container->m_inode = qulonglong(info.st_ino);
    }
    return container;
}

Result<std::optional<QString>> ModelContainer::storeIdentifier() const
{
    return readIdentity(*m_connection);
}

Result<QString> ModelContainer::assignStoreIdentifier()
{
    if (auto status = m_connection->exec(QStringLiteral("BEGIN IMMEDIATE")); !status)
        return status.error();
    if (auto status = writeIdentity(*m_connection); !status) {
        m_connection->exec(QStringLiteral("ROLLBACK"));
        return status.error();
    }
    if (auto status = m_connection->exec(QStringLiteral("COMMIT")); !status) {
        m_connection->exec(QStringLiteral("ROLLBACK"));
        return status.error();
    }
    auto identifier = readIdentity(*m_connection);
    if (!identifier)
        return identifier.error();
    if (!*identifier)
        return PersistenceError::make(PersistenceError::incompatibleSchema,
                                      QStringLiteral("store kept no identifier"));
    return **identifier;
}

bool StoreUpgrade::awaits(const Schema& schema, const ModelConfiguration& configuration)
{
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty() ||
        schema.storedVersion() <= inlineBodiesVersion)
        return false;
    // Read-write without creating, as readers open: a read-only open of a store in WAL mode
    // fails where the shared-memory file is missing.
    auto connection = SqliteConnection::open(configuration.url,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!connection || !(*connection)->exec(QStringLiteral("PRAGMA query_only = 1")))
        return false;
    auto version = singleInt(**connection, QStringLiteral("PRAGMA user_version"));
    return version && *version == inlineBodiesVersion;
}

bool StoreUpgrade::owesCompaction(const ModelConfiguration& configuration)
{
    if (configuration.isStoredInMemoryOnly || configuration.url.isEmpty() ||
        !QFileInfo::exists(configuration.url))
        return false;
    auto connection = SqliteConnection::open(configuration.url,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    if (!connection || !(*connection)->exec(QStringLiteral("PRAGMA query_only = 1")))
        return false;
    auto owed = compactionOwed(**connection);
    return owed && *owed;
}

Status StoreUpgrade::finishCompaction(ModelContainer& container)
{
    if (container.configuration().isStoredInMemoryOnly || !container.configuration().allowsSave)
        return {};
    return giveBackFreePages(container.connection(), container.configuration().url);
}

ModelContainer::ModelContainer(Schema schema, ModelConfiguration configuration,
                               std::unique_ptr<SqliteConnection> connection)
    : m_schema(std::move(schema)), m_configuration(std::move(configuration)),
      m_connection(std::move(connection))
{
    if (!m_configuration.isStoredInMemoryOnly)
        StoreFiles::retain(m_configuration.url);
}

bool ModelContainer::storeFileGone() const
{
    if (m_configuration.isStoredInMemoryOnly)
        return false;
    struct stat info {};
    if (::stat(QFile::encodeName(m_configuration.url).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return m_inode != 0 &&
           (qulonglong(info.st_ino) != m_inode || qulonglong(info.st_dev) != m_device);
}

ModelContainer::~ModelContainer()
{
    m_connection.reset();
    if (!m_configuration.isStoredInMemoryOnly)
        StoreFiles::release(m_configuration.url);
}

} // namespace pinora
