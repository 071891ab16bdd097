#pragma once

#include "Result.h"
#include "SqlValue.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace pinora {

// One SQLite connection with a cache of prepared statements. Used by one thread at a
// time, the one that owns the container.
class SqliteConnection {
public:
    // `flags` are sqlite3_open_v2 flags.
    static Result<std::unique_ptr<SqliteConnection>> open(const QString& path, int flags);
    ~SqliteConnection();

    Status exec(const QString& sql);
    // Rows changed by the last INSERT, UPDATE or DELETE that ran to its end.
    qint64 changes() const;
    // The statement for `sql`, prepared once and kept for the life of the connection.
    Result<sqlite3_stmt*> prepare(const QString& sql);
    Error error(int resultCode, const QString& what) const;
    sqlite3* handle() const { return m_db; }
    // The size in bytes of the text or blob in `column` of the row `rowid` of `table`, told
    // from the record's header without reading the value; nothing where there is no such
    // row, or no text or blob in it.
    Result<std::optional<qint64>> valueBytes(const char* table, const char* column, qint64 rowid);

private:
    explicit SqliteConnection(sqlite3* db) : m_db(db) {}

    sqlite3* m_db;
    QHash<QString, sqlite3_stmt*> m_statements;
};

// One run of a cached statement. It is reset when the run ends, so that no reading
// transaction outlives the call that made it.
class SqliteQuery {
public:
    SqliteQuery(SqliteConnection& connection, sqlite3_stmt* statement)
        : m_connection(connection), m_statement(statement)
    {
    }
    ~SqliteQuery();
    SqliteQuery(const SqliteQuery&) = delete;
    SqliteQuery& operator=(const SqliteQuery&) = delete;

    // Binds parameters 1, 2, … in order; text and bytes with their exact lengths.
    Status bind(int position, const SqlValue& value);
    // True while a row is there; an error ends the run.
    Result<bool> next();
    // Runs a statement that returns no rows.
    Status run();
    SqlValue column(int index) const;
    qint64 columnInt(int index) const;

private:
    SqliteConnection& m_connection;
    sqlite3_stmt* m_statement;
};

} // namespace pinora
