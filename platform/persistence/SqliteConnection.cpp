/*
 * Opens a SQLite database, runs SQL on it and carries values in and out, turning SQLite's result
 * codes into Error values. One-off SQL goes through exec, which compiles and discards each
 * statement; repeated SQL goes through prepare, whose cached statement a SqliteQuery then binds,
 * steps and reads. The connection owns the cached statements and a query only borrows one, so
 * every query must end before its connection does. Two queries on the same SQL text would share
 * one statement and disturb each other, so one has to end before the next begins.
 */
#include "SqliteConnection.h"

#include "GuiThreadGuard.h"
#include "PersistenceError.h"

#include <sqlite3.h>

#include <cstring>

namespace pinora {

Result<std::unique_ptr<SqliteConnection>> SqliteConnection::open(const QString& path, int flags)
{
    // SQLite usually gives back a handle even when opening fails, and it must still be closed; it
    // is null only when there was no memory for one.
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite says "unable to open database file" for every cause; the system's reason
        // (a directory, a missing permission, a missing parent) is what the user can act on.
        QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // The system's reason and the message belong to the handle, so both are read before it is
        // closed.
        const int systemError = db ? sqlite3_system_errno(db) : 0;
        if (systemError != 0)
            message += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(systemError));
        Error error{PersistenceError::sqliteDomain, db ? sqlite3_extended_errcode(db) : rc,
                    message + QStringLiteral(" (") + path + QLatin1Char(')')};
        sqlite3_close_v2(db);
        return error;
    }
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db));
}

SqliteConnection::~SqliteConnection()
{
    // Statements go first: sqlite3_close_v2 keeps a connection with unfinalized statements alive
    // until the last of them is gone.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

// Stops at the first failure without undoing anything: if the second of three statements fails,
// the first stays done and the third is not run. A caller that wants all or nothing wraps them in
// a transaction.
Status SqliteConnection::exec(const QString& sql)
{
    // Statement by statement, as sqlite3_exec runs them, so that each is watched on its own.
    const QByteArray utf8 = sql.toUtf8();
    const char* rest = utf8.constData();
    while (*rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        // Compiles one statement and moves rest past it, which is what brings the loop to an end.
        int rc = sqlite3_prepare_v2(m_db, rest, -1, &statement, &rest);
        if (rc != SQLITE_OK)
            return error(rc, sql);
        if (!statement)
            continue; // white space or a comment
        do {
            const GuiThreadGuard::StatementWatch watch(m_db, statement);
            rc = sqlite3_step(statement);
            watch.finish();
        } while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE) {
            // The error is the connection's until the statement is finalized.
            const Error failed = error(rc, sql);
            sqlite3_finalize(statement);
            return failed;
        }
        sqlite3_finalize(statement);
    }
    return {};
}

qint64 SqliteConnection::changes() const
{
    // A SELECT leaves the number of the write before it in place, so this is read straight after
    // the write it is about.
    return sqlite3_changes64(m_db);
}

Result<sqlite3_stmt*> SqliteConnection::prepare(const QString& sql)
{
    // The key is the exact text, so SQL with values written into it would add a statement for each
    // value; bound parameters keep the cache small.
    if (sqlite3_stmt* cached = m_statements.value(sql))
        return cached;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK)
        return error(rc, sql);
    // Only a success is kept; SQL that failed is compiled anew at the next call.
    m_statements.insert(sql, statement);
    return statement;
}

Result<std::optional<qint64>> SqliteConnection::valueBytes(const char* table, const char* column,
                                                          qint64 rowid)
{
    // A blob handle reads the record's header when it opens; the value is read only by
    // sqlite3_blob_read.
    sqlite3_blob* blob = nullptr;
    // The 0 opens the value for reading only.
    const int rc = sqlite3_blob_open(m_db, "main", table, column, rowid, 0, &blob);
    if (rc == SQLITE_OK) {
        const qint64 bytes = sqlite3_blob_bytes(blob);
        sqlite3_blob_close(blob);
        return std::optional<qint64>(bytes);
    }
    // The handle is null after a failed open, and closing null does nothing.
    sqlite3_blob_close(blob);
    // SQLITE_ERROR: no such row, or a value that is neither text nor a blob.
    if (rc == SQLITE_ERROR)
        return std::optional<qint64>();
    return error(rc, QLatin1String(table) + QLatin1Char('.') + QLatin1String(column));
}

Error SqliteConnection::error(int resultCode, const QString& what) const
{
    // SQLite keeps only the message of the latest call on the connection, so this must run before
    // any other call on it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    return Error{PersistenceError::sqliteDomain, resultCode,
                 what.isEmpty()
                     ? message
                     : message + QStringLiteral(" (") + what.left(120) + QLatin1Char(')')};
}

SqliteQuery::~SqliteQuery()
{
    // Reset comes first because it ends the run and its read; clearing then frees the copies of
    // bound values, which the cached statement would otherwise hold on to. The code that reset
    // returns only repeats a failure next() has already reported.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

// Positions count from 1, while column() counts from 0. All binding comes before the first next():
// SQLite refuses it on a running statement.
Status SqliteQuery::bind(int position, const SqlValue& value)
{
    int rc = SQLITE_OK;
    if (const auto* number = std::get_if<qint64>(&value)) {
        rc = sqlite3_bind_int64(m_statement, position, *number);
    } else if (const auto* text = std::get_if<QString>(&value)) {
        // This buffer dies at the end of the branch, hence SQLITE_TRANSIENT, which has SQLite take
        // its own copy.
        const QByteArray utf8 = text->toUtf8();
        rc = sqlite3_bind_text64(m_statement, position, utf8.constData(), quint64(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* bytes = std::get_if<QByteArray>(&value)) {
        // An empty QByteArray may have no data pointer; bind a zero-length blob, not NULL.
        rc = bytes->isEmpty() ? sqlite3_bind_zeroblob(m_statement, position, 0)
                              : sqlite3_bind_blob64(m_statement, position, bytes->constData(),
                                                    quint64(bytes->size()), SQLITE_TRANSIENT);
    } else {
        rc = sqlite3_bind_null(m_statement, position);
    }
    if (rc != SQLITE_OK)
        return m_connection.error(rc, QStringLiteral("bind"));
    return {};
}

Result<bool> SqliteQuery::next()
{
    const GuiThreadGuard::StatementWatch watch(m_connection.handle(), m_statement);
    const int rc = sqlite3_step(m_statement);
    watch.finish();
    if (rc == SQLITE_ROW)
        return true;
    // After false the caller must stop: another step would start the statement again from its
    // first row.
    if (rc == SQLITE_DONE)
        return false;
    return m_connection.error(rc, QString::fromUtf8(sqlite3_sql(m_statement)));
}

Status SqliteQuery::run()
{
    for (;;) {
        auto row = next();
        // Two tests: the first is for a failed step, the second for a finished run.
        if (!row)
            return row.error();
        if (!*row)
            return {};
    }
}

// Copies the value out, as SQLite's pointers hold only until the next step or reset. Valid only
// while next() has just returned true.
SqlValue SqliteQuery::column(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, index));
    case SQLITE_TEXT: {
        // The text is fetched before its length, so that the length is that of the UTF-8 form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, index));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, index));
        return QByteArray(data, sqlite3_column_bytes(m_statement, index));
    }
    case SQLITE_FLOAT:
        // SqlValue has no fractions; the part after the point is dropped, so 2.9 gives 2.
        return qint64(sqlite3_column_double(m_statement, index));
    default:
        return nullptr;
    }
}

qint64 SqliteQuery::columnInt(int index) const
{
    // SQLite converts here: NULL gives 0, which cannot be told from a stored 0; use column() where
    // that matters.
    return sqlite3_column_int64(m_statement, index);
}

} // namespace pinora
